// The toolbar's dialogs and file actions (thresholds, data folder, copy of the
// day's file, opening the folder, the About box): not written yet; the
// buttons are wired to these.
#include "app/main_window.h"

namespace kaldo {

void MainWindow::_open_alarm_dialog() {}
void MainWindow::_choose_data_dir() {}
void MainWindow::_save_as() {}
void MainWindow::_open_folder() {}
void MainWindow::_show_about() {}

}  // namespace kaldo
