#pragma once
// A quiet desktop for the window benchmarks: every message box answers at once (Ok, or No
// to a question), nothing is shown modally or started, and today is a fixed day. Installed
// for its lifetime.

#include "common/toolkit/shell.h"

namespace bench {

class BenchShell : public toolkit::Shell {
public:
    BenchShell();
    ~BenchShell() override;
    BenchShell(const BenchShell&) = delete;
    BenchShell& operator=(const BenchShell&) = delete;

    toolkit::Answer messageBox(const QString& text, const QString& title, toolkit::Icon icon,
                               toolkit::Buttons buttons) override;
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, QString*) override { return {}; }
    QString folderName(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> askText(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::unique_ptr<toolkit::Progress> progress(QWidget* parent, const QString& title, const QString& label) override;
    void showModal(QWidget&) override {}
    void endNow(int) override {}
    void beep() override {}
    QDate today() override { return today_; }
    QTime now() override { return QTime(12, 0); }
    float secondsSinceMidnight() override { return 43200.0f; }
    // Not marked override: it builds against a shell with or without the splash's pause.
    virtual void waitForPauseClock(float) {}
    bool previousInstance(const QString&) override { return false; }
    void startCommand(const QString&) override {}
    void selectWholeText() override {}
    QString systemDirectory() override { return QStringLiteral("/usr/lib"); }
    bool screenReaderOn() override { return false; }

    int messages() const { return messages_; }
    // What the last message box said: a window's own word for a failure.
    const QString& lastMessage() const { return lastMessage_; }

private:
    QDate today_{2026, 12, 22};
    int messages_ = 0;
    QString lastMessage_;
};

}  // namespace bench
