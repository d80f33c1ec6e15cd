/*
 * Answers, and optionally performs, an Edit command on the focused QLineEdit, QTextEdit or
 * QPlainTextEdit; any other focus, and the None command, give false.
 */
#include "platform/shell/StandardEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform {

bool StandardEdit::run(MenuItem::EditCommand command, bool perform)
{
    using C = MenuItem::EditCommand;
    if (command == C::None) return false;
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        const bool editable = !line->isReadOnly();
        switch (command) {
        // Each case acts first and then reports availability, so with perform true the result
        // describes the state after the action.
        case C::Undo: if (perform) line->undo(); return editable && line->isUndoAvailable();
        case C::Cut: if (perform) line->cut(); return editable && line->hasSelectedText();
        case C::Copy: if (perform) line->copy(); return line->hasSelectedText();
        case C::Paste: if (perform) line->paste(); return editable;
        case C::Clear: if (perform) line->del(); return editable && line->hasSelectedText();
        case C::SelectAll: if (perform) line->selectAll(); return true;
        case C::None: return false;
        }
        return false;
    }
    auto* text = qobject_cast<QTextEdit*>(focus);
    auto* plain = qobject_cast<QPlainTextEdit*>(focus);
    if (!text && !plain) return false;
    const bool readOnly = text ? text->isReadOnly() : plain->isReadOnly();
    // The generic lambda is instantiated for both widget types, letting one call site reach
    // whichever of the two has focus.
    auto call = [&](auto fn) { if (perform) { if (text) fn(text); else fn(plain); } };
    // Copy and SelectAll are reported available even without a selection; read-only editors allow
    // only these, and Clear falls through to false.
    if (command == C::Copy) { call([](auto* w) { w->copy(); }); return true; }
    if (command == C::SelectAll) { call([](auto* w) { w->selectAll(); }); return true; }
    if (readOnly) return false;
    if (command == C::Undo) { call([](auto* w) { w->undo(); }); return true; }
    if (command == C::Cut) { call([](auto* w) { w->cut(); }); return true; }
    if (command == C::Paste) { call([](auto* w) { w->paste(); }); return true; }
    return false;
}

} // namespace platform
