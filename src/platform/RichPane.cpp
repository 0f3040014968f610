#include "platform/RichPane.h"

void RichPane::Clear() {
    Select(0, Length());
    InsertAtCaret("");
}

void RichPane::AppendRuns(const std::vector<StyledRun>& runs) {
    for (const StyledRun& run : runs) {
        int start = Length();
        SetCaret(start);
        InsertAtCaret(run.text);
        int end = Length();
        Select(start, end);
        SetSelectionFormat(run.style, run.colour);
        SetCaret(end);
    }
}
