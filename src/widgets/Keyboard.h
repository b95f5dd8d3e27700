#pragma once
// The window by keyboard alone: Tab walks the controls in the order they are laid out, a
// table is one stop of that walk rather than a trap, and Enter acts on the control that has
// the focus, never on a button elsewhere in the window.
class QAbstractItemView;
class QDialog;
class QWidget;

// Tab, Shift+Tab and Ctrl+Tab (with Shift back) leave the view for the next or previous
// control; the arrows move within it. Enter emits the view's `activated` for its current
// item and goes no further, so it presses no default button of the window.
void LeaveByTab(QAbstractItemView* view);
// Makes the Tab order of the controls below `root` follow its layouts: a column top to
// bottom, a row left to right, a grid row by row, a form label by field; a page control's
// tab row, then its corner buttons, then its pages; a control that takes the focus itself
// keeps its own inner order. Controls outside every layout keep their place.
void OrderTabsByLayout(QWidget* root);
// Enter in `dialog` presses the button that has the focus and nothing else: in a field, a
// list or a table it presses no default button (the dialog has none, so none is drawn as
// one). Call it once the dialog's buttons are made.
void EnterOnlyOnFocus(QDialog* dialog);
