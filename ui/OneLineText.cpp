/*
 * Swaps characters by Unicode category, one for one, so the length stays: "a\nb" still has three.
 */
#include "ui/OneLineText.h"

namespace ui {

QString OneLineText(QString text)
{
    for (QChar& c : text) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph: c = QChar::ReplacementCharacter; break;
        default: break;
        }
    }
    return text;
}

} // namespace ui
