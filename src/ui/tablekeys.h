#pragma once

class QAbstractItemView;

namespace ui {

// Makes a list or table that sits among a page's fields one stop of the keyboard: Tab and Shift+Tab
// leave it for the next or previous control, as from any field, instead of walking its cells (a table
// of a few bills would hold the keyboard for ever and Save would never be reached); the arrow keys move
// among its rows and cells, and a page that scrolls around the view keeps the cell they are on, or its
// editor, in sight. A cell being edited keeps what was typed: Tab or Shift+Tab in its editor
// hands the text to the model, closes the editor and leaves the table the same way, while Enter still
// commits and stays and Escape drops the edit. Call once for every item view a page or dialog holds.
void tabLeavesTable(QAbstractItemView* view);

} // namespace ui
