#pragma once
// The windows that the records window opens. They build on records/ (they read its shared
// state), so the records window cannot know them: the program's main installs a factory for
// each, and a window without one does not open.
//
//   search          form6, modal      reminder  Form3, modal     credits  form4, modal
//   changePassword  Form7, modal      login     Form2, shown while the records window is hidden
//   deletedRecords  DeletedRecordsWindow (deleted/), modal
//   find            FindWindow (find/), modal

#include <QWidget>

#include <functional>

namespace records {

class form1;

// Makes the window as a top-level window and runs its Load; the records window shows it and
// the window is deleted once it closes. Nothing when its Load found it cannot open.
using WindowFactory = std::function<QWidget*(form1& records)>;

struct Windows {
    WindowFactory search;
    WindowFactory reminder;
    WindowFactory credits;
    WindowFactory changePassword;
    WindowFactory login;
    WindowFactory deletedRecords;
    WindowFactory find;
};

}  // namespace records
