#pragma once
// The progress of a long piece of work the user may cancel: each step shows how far it has
// come and lets the desktop run, so that the Cancel button can be pressed.

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>

class QWidget;

namespace toolkit {

class Progress {
public:
    virtual ~Progress() = default;
    // `fraction` of the whole, 0 to 1, or below 0 when not known. False once cancelled.
    virtual bool step(double fraction) = 0;
};

// A modal progress dialog with Cancel, shown only when the work lasts: short work is over
// before it would have been read.
class ProgressDialog : public Progress {
public:
    ProgressDialog(QWidget* parent, const QString& title, const QString& label);
    bool step(double fraction) override;

private:
    void showWhenLasting();

    QProgressDialog dialog_;
    QElapsedTimer running_;
};

}  // namespace toolkit
