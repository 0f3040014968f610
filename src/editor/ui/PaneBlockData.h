#pragma once
#include <QTextBlock>
#include <QTextBlockUserData>

// What the editor's pane keeps of a paragraph besides its text. As the paragraph's user data it
// goes when the paragraph goes, so nothing of a removed line outlives it.
struct PaneBlockData : QTextBlockUserData {
    quint32 colouredIn = 0; // the colouring round whose look the paragraph's layout shows
    quint32 measuredIn = 0; // the layout round in which `width` was measured
    qreal width = 0;        // the widest of the paragraph's rows, margins included

    static PaneBlockData* Of(const QTextBlock& block) {
        return static_cast<PaneBlockData*>(block.userData());
    }
    static PaneBlockData& Made(QTextBlock block) {
        auto* data = Of(block);
        if (!data) {
            data = new PaneBlockData;
            block.setUserData(data);
        }
        return *data;
    }
};
