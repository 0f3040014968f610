#include "editor/ui/WordTypesWindow.h"
#include "platform/qt/ToolButton.h"

#include "platform/ColourName.h"
#include "platform/CommandGuard.h"
#include "platform/IniFile.h"
#include "platform/WholeFile.h"
#include "platform/qt/Latin1.h"
#include "platform/qt/QtColours.h"
#include "platform/qt/QtRichPane.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int ColourColumn = 4;

// Typing reaches the cell at every keystroke, as the grid's own in-place editor does, so a
// close in the middle of an edit still sees the text and the changed flag.
class TypedCellDelegate : public QStyledItemDelegate {
public:
    TypedCellDelegate(std::function<void()> typed, QObject* parent)
        : QStyledItemDelegate(parent), typed_(std::move(typed)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            auto* self = const_cast<TypedCellDelegate*>(this);
            connect(line, &QLineEdit::textEdited, self, [self, line] {
                emit self->commitData(line);
                self->typed_();
            });
        }
        return editor;
    }

protected:
    // Ctrl+Tab is left to the grid, which leaves itself with it; the editor's text is kept.
    bool eventFilter(QObject* editor, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                (key->modifiers() & Qt::ControlModifier))
                return false;
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    std::function<void()> typed_;
};

// The Colour column holds the file's number; it is shown as a swatch with the colour's name, and
// edited as the number.
class ColourCellDelegate : public TypedCellDelegate {
public:
    using TypedCellDelegate::TypedCellDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != ColourColumn) {
            TypedCellDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem shown = option;
        initStyleOption(&shown, index);
        const ColourValue value = ColourOfCell(FromQt(shown.text));
        shown.text = ToQt(ColourName(value));
        const int side = Swatch(option);
        QPixmap swatch(side, side);
        swatch.fill(ToQColor(value, option.palette));
        {
            QPainter frame(&swatch);
            frame.setPen(option.palette.color(QPalette::Mid));
            frame.drawRect(0, 0, side - 1, side - 1);
        }
        shown.icon = QIcon(swatch);
        shown.decorationSize = QSize(side, side);
        shown.features |= QStyleOptionViewItem::HasDecoration;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &shown, painter, widget);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = TypedCellDelegate::sizeHint(option, index);
        if (index.column() != ColourColumn) return size;
        const QString name = ToQt(ColourName(ColourOfCell(FromQt(index.data().toString()))));
        const int margin = 2 * (QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        size.setWidth(Swatch(option) + 2 * margin + option.fontMetrics.horizontalAdvance(name) + margin);
        return size;
    }

private:
    static int Swatch(const QStyleOptionViewItem& option) {
        return std::max(8, option.fontMetrics.height() - 4);
    }
};

// Tab moves from cell to cell, so Ctrl+Tab is the keyboard's way out of the grid to the
// window's other controls, as in the text panes.
class CellGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
        if (tab && (event->modifiers() & Qt::ControlModifier)) {
            QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                        !(event->modifiers() & Qt::ShiftModifier));
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
};

void SetText(QTableWidget& table, int row, int column, const std::string& text) {
    QTableWidgetItem* item = table.item(row, column);
    if (!item) {
        table.setItem(row, column, new QTableWidgetItem(ToQt(text)));
        return;
    }
    item->setText(ToQt(text));
}

} // namespace

TfrmWordTypes::TfrmWordTypes(WordTypeTable& table, WordTypesFiles files, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), table_(table), files_(std::move(files)), dialogs_(dialogs) {
    setObjectName("frmWordTypes");
    setWindowTitle("Word Types");
    resize(456, 326);

    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    auto button = [this](const char* name, QStyle::StandardPixmap icon, const char* hint) {
        return AddToolButton(ToolBar1, name, icon, hint);
    };
    ToolButton1 = button("ToolButton1", QStyle::SP_DialogCloseButton, "Close");
    ToolButton2 = button("ToolButton2", QStyle::SP_DialogSaveButton, "Save");
    connect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    ToolButton2->setShortcut(QKeySequence::Save);

    // Row 0 of the grid is the horizontal header: fixed, never edited, and its borders resize
    // the columns. There is no fixed column.
    stgWordTypes = new CellGrid(this);
    stgWordTypes->setObjectName("stgWordTypes");
    stgWordTypes->setAccessibleName("Word types");
    stgWordTypes->verticalHeader()->hide();
    stgWordTypes->verticalHeader()->setMinimumSectionSize(1);
    stgWordTypes->verticalHeader()->setDefaultSectionSize(19);
    stgWordTypes->horizontalHeader()->setFixedHeight(19);
    stgWordTypes->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    stgWordTypes->horizontalHeader()->setStyleSheet(
        "QHeaderView::section { background-color: rgb(166, 202, 240); "
        "border: 0px; border-right: 1px solid gray; "
        "border-bottom: 1px solid gray; }");
    stgWordTypes->setShowGrid(true);
    stgWordTypes->setSelectionMode(QAbstractItemView::ContiguousSelection);
    stgWordTypes->setTabKeyNavigation(true);
    stgWordTypes->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    stgWordTypes->setItemDelegate(
        new ColourCellDelegate([this] { stgWordTypesSetEditText(); }, stgWordTypes));
    connect(stgWordTypes, &QTableWidget::cellClicked, this, [this] { stgWordTypesClick(); });

    pnlHelp = new QWidget(this);
    pnlHelp->setObjectName("pnlHelp");
    pnlHelp->setFixedWidth(100);
    auto* helpLayout = new QVBoxLayout(pnlHelp);
    helpLayout->setContentsMargins(0, 0, 0, 0);
    rtIp = new QTextEdit(pnlHelp);
    rtIp->setObjectName("rtIp");
    rtIp->setAccessibleName("Help");
    rtIp->setReadOnly(true);
    helpLayout->addWidget(rtIp);
    help_ = std::make_unique<QtRichPane>(*rtIp);

    pnlFooter = new QLabel("Use Type 20 and above for Comment values", this);
    pnlFooter->setObjectName("pnlFooter");
    pnlFooter->setFixedHeight(21);
    pnlFooter->setAlignment(Qt::AlignCenter);
    pnlFooter->setFrameShape(QFrame::Panel);
    pnlFooter->setFrameShadow(QFrame::Raised);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(stgWordTypes, 1);
    row->addWidget(pnlHelp);
    column->addLayout(row, 1);
    column->addWidget(pnlFooter);
    setCentralWidget(central);
    statusBar()->setObjectName("staWordTypes");

    dlgCol2 = [this](ColourValue start) -> std::optional<ColourValue> {
        QColor chosen = QColorDialog::getColor(ToQColor(start, palette()), this, "Colour");
        if (!chosen.isValid()) return std::nullopt;
        return FromQColor(chosen);
    };

    WordTypeGrid grid;
    PutHeadingAndNumbers(grid);
    WriteWordTypesHelp(*help_);
    load_ = LoadWordTypesWithDefaults(grid, table, files_, &defaulted_);
    ShowGrid(grid);
    if (!load_.ok) dialogs_.ShowMessage(load_.Message(files_.load));
    if (!defaulted_.empty()) {
        // Shown as used, and written only by a Save, as the user's own rows are.
        std::string rows;
        for (int r : defaulted_)
            rows += (rows.empty() ? "" : ", ") + std::to_string(r);
        const std::string note = "Row" + std::string(defaulted_.size() > 1 ? "s " : " ") + rows +
                                 ": shipped word types that " + FileNameText(files_.load) +
                                 " lacks, in use; Save writes them there";
        statusBar()->showMessage(ToQt(note));
        TipDefaultedRows(ToQt(note));
    }
    WordTypesChanged = false;
}

TfrmWordTypes::~TfrmWordTypes() = default;

void TfrmWordTypes::ShowGrid(const WordTypeGrid& grid) {
    stgWordTypes->clear();
    stgWordTypes->setColumnCount(grid.ColCount());
    stgWordTypes->setRowCount(grid.RowCount() > 0 ? grid.RowCount() - 1 : 0);
    for (int c = 0; c < grid.ColCount(); ++c) {
        if (grid.RowCount() > 0)
            stgWordTypes->setHorizontalHeaderItem(c, new QTableWidgetItem(ToQt(grid.Cell(c, 0))));
        for (int r = 1; r < grid.RowCount(); ++r)
            SetText(*stgWordTypes, r - 1, c, grid.Cell(c, r));
    }
    FitColumns();
}

// Each column as wide as its texts. Where the five of the table would reach past the grid's
// right edge, the window first grows as far as its screen allows; only on a screen too narrow
// for them do they give up the difference between them.
void TfrmWordTypes::FitColumns() {
    stgWordTypes->resizeColumnsToContents();
    QHeaderView* header = stgWordTypes->horizontalHeader();
    const int shown = std::min(stgWordTypes->columnCount(), 5);
    int total = 0;
    for (int c = 0; c < shown; ++c)
        total += header->sectionSize(c);
    int excess = total - stgWordTypes->viewport()->width();
    if (shown == 0 || excess <= 0 || !isVisible()) return;
    if (const QScreen* s = screen()) {
        const int room = s->availableGeometry().width() - frameGeometry().width();
        const int grow = std::clamp(excess, 0, std::max(room, 0));
        resize(width() + grow, height());
        excess -= grow;
    }
    if (excess <= 0) return;
    const int each = (excess + shown - 1) / shown;
    for (int c = 0; c < shown; ++c)
        header->resizeSection(c, std::max(header->sectionSize(c) - each, header->minimumSectionSize()));
}

void TfrmWordTypes::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (columnsFitted_) return; // later shows keep what the user made of them
    columnsFitted_ = true;
    FitColumns();
}

WordTypeGrid TfrmWordTypes::Grid() const {
    const int columns = stgWordTypes->columnCount();
    WordTypeGrid grid(columns, stgWordTypes->rowCount() + 1);
    for (int c = 0; c < columns; ++c) {
        if (const QTableWidgetItem* h = stgWordTypes->horizontalHeaderItem(c))
            grid.SetCell(c, 0, FromQt(h->text()));
        for (int r = 1; r < grid.RowCount(); ++r)
            if (const QTableWidgetItem* item = stgWordTypes->item(r - 1, c))
                grid.SetCell(c, r, FromQt(item->text()));
    }
    return grid;
}

void TfrmWordTypes::ToolButton1Click() {
    close();
}

void TfrmWordTypes::ToolButton2Click() {
    Save();
}

void TfrmWordTypes::TipDefaultedRows(const QString& tip) {
    for (int r : defaulted_)
        for (int c = 0; c < stgWordTypes->columnCount(); ++c)
            if (QTableWidgetItem* item = stgWordTypes->item(r - 1, c)) item->setToolTip(tip);
}

bool TfrmWordTypes::Save() {
    const WordTypeGrid grid = Grid();
    // A "Type" cell that is no number would end the table at its row, from this save on and at
    // every start after it: one typing slip would take every word type below it away.
    for (int r = 1; grid.ColCount() > 0 && r < grid.RowCount() && WordTypeTable::IsEntry(r); ++r)
        if (!IniFile::ParseInteger(grid.Cell(0, r))) {
            dialogs_.ShowMessage("Not saved: the Type of row " + std::to_string(r) + ", \"" +
                                 grid.Cell(0, r) + "\", is no number");
            return false;
        }
    // A grid that holds only part of an existing file would replace all of it.
    if (!load_.ok && !load_.missing && !dialogs_.AskYesNo(ReplaceQuestion())) return false;
    bool saved = false;
    RunCommand(dialogs_, [this, &grid, &saved] {
        SaveWordTypes(grid, files_.save, load_.byteOrderMark);
        WordTypesChanged = false;
        saved = true;
    });
    if (saved) {
        const bool bom = load_.byteOrderMark;
        load_ = WordTypesLoad{};
        load_.ok = true;
        load_.byteOrderMark = bom;
        // The table follows the saved file as the next start would read it, so a "Type" cell
        // that is no number ends it there as it would then.
        WordTypeGrid read;
        LoadWordTypesText(read, table_, WordTypesText(grid));
        statusBar()->showMessage(ToQt("Saved " + FileNameText(files_.save)));
        TipDefaultedRows({}); // the file has them now
        defaulted_.clear();
        if (onTableChanged) onTableChanged();
    }
    return saved;
}

std::string TfrmWordTypes::ReplaceQuestion() const {
    std::string failure = load_.Message(files_.load);
    failure = failure.substr(failure.find('\r') + 1); // without the heading
    return "The word types were not loaded whole (" + failure + ").\rSaving replaces " +
           FileNameText(files_.save) + " with the grid as it is shown. Save anyway?";
}

void TfrmWordTypes::stgWordTypesClick() {
    const int row = stgWordTypes->currentRow();
    if (stgWordTypes->currentColumn() != ColourColumn || row < 0) return;
    std::optional<ColourValue> chosen = dlgCol2(lastColour_);
    if (!chosen) return;
    lastColour_ = *chosen;
    SetText(*stgWordTypes, row, ColourColumn, std::to_string(static_cast<std::int32_t>(*chosen)));
    WordTypesChanged = true; // a picked colour is as much an edit as a typed one
}

void TfrmWordTypes::stgWordTypesSetEditText() {
    WordTypesChanged = true;
}

bool TfrmWordTypes::MayDiscardChanges() {
    return !WordTypesChanged || !dialogs_.AskYesNo("Data Changed - Save?") || Save();
}

// Closing hides the window. A failed save keeps it open, so the edits are not lost from view.
void TfrmWordTypes::closeEvent(QCloseEvent* event) {
    if (!MayDiscardChanges()) {
        event->ignore();
        return;
    }
    event->accept();
}
