// form1: Import and Export — contacts from a vCard or CSV file into the mode's table, and
// the table into a file, with a progress dialog that can cancel and a summary at the end
// (Sync runs the same way, see form1_sync.cpp).

#include "records/form1.h"
#include "records/exchange_words.h"

#include "common/data/connection.h"
#include "common/data/contact_table.h"
#include "common/data/error.h"
#include "common/data/modes.h"
#include "exchange/exchange.h"
#include "exchange/files.h"
#include "exchange/summary.h"
#include "common/toolkit/progress.h"
#include "common/toolkit/shell.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStringList>

#include <optional>

namespace records {

namespace {

// The summary box lists a few of the contacts passed over, not a thousand.
std::string shortImportReport(const exchange::Summary& summary) { return exchange::importReport(summary, 10); }

const ExchangeWords kImportWords{
    QStringLiteral("Import !"),
    QStringLiteral("Importing Contacts..."),
    QStringLiteral("Import Cancelled ! Nothing Was Stored."),
    QStringLiteral("Import Failed ! Nothing Was Stored."),
    QStringLiteral("The Contacts Could Not Be Stored: "),
};

const ExchangeWords kExportWords{
    QStringLiteral("Export !"),
    QStringLiteral("Exporting Contacts..."),
    QStringLiteral("Export Cancelled ! Nothing Was Written."),
    QStringLiteral("Export Failed ! Nothing Was Written."),
    QStringLiteral("The Contacts Could Not Be Read: "),
};

// The summary's report, nothing when the user cancelled.
std::optional<std::string> reportOf(const exchange::Summary& summary, std::string (*report)(const exchange::Summary&)) {
    if (summary.cancelled) return std::nullopt;
    return report(summary);
}

struct ExportChoice {
    const char* filter;
    exchange::Format format;
    const char* extension;
};
constexpr ExportChoice kExportChoices[] = {
    {"vCard 4.0 (*.vcf)", exchange::Format::VCard, ".vcf"},
    {"vCard 3.0 (*.vcf)", exchange::Format::VCard3, ".vcf"},
    {"CSV (*.csv)", exchange::Format::Csv, ".csv"},
};

QString exportFilters() {
    QStringList filters;
    for (const ExportChoice& choice : kExportChoices) filters << QLatin1String(choice.filter);
    return filters.join(QStringLiteral(";;"));
}

// The first choice when the dialog names none it offered.
const ExportChoice& exportChoiceOf(const QString& filter) {
    for (const ExportChoice& choice : kExportChoices)
        if (filter == QLatin1String(choice.filter)) return choice;
    return kExportChoices[0];
}

QString withExtension(const QString& file, const ExportChoice& choice) {
    return QFileInfo(file).suffix().isEmpty() ? file + QLatin1String(choice.extension) : file;
}

// The exchange's words on a file, led by the file unless they name it already.
QString aboutFile(const QString& file, const char* what) {
    const QString words = QString::fromLocal8Bit(what);
    return words.startsWith(file) ? words : file + QStringLiteral(": ") + words;
}

}  // namespace

void form1::imp_Click() {
    if (Command8->isEnabled()) return;  // an entry is under way
    const QString file = toolkit::shell().openFileName(
        this, QStringLiteral("Import Contacts"),
        QStringLiteral("vCard Files (*.vcf *.vcard);;CSV Files (*.csv);;All Files (*)"));
    if (file.isEmpty()) return;
    const bool done = runExchange(kImportWords, file, [&](data::ContactTable& table, const exchange::Options& options) {
        return reportOf(exchange::importFile(table, pathOf(file), std::nullopt, options), shortImportReport);
    });
    if (done) Load();  // the display and the count of what the table now holds
}

void form1::expo_Click() {
    if (Command8->isEnabled()) return;  // an entry is under way
    QString filter;
    QString file = toolkit::shell().saveFileName(this, QStringLiteral("Export Contacts"), exportFilters(), &filter);
    if (file.isEmpty()) return;
    const ExportChoice& choice = exportChoiceOf(filter);
    file = withExtension(file, choice);
    const bool done = runExchange(kExportWords, file, [&](data::ContactTable& table, const exchange::Options& options) {
        return reportOf(exchange::exportFile(table, pathOf(file), choice.format, options), exchange::exportReport);
    });
    if (done) Load();
}

bool form1::runExchange(const ExchangeWords& words, const QString& file, const ExchangeWork& work) {
    const std::optional<std::string> report = runWithProgress(words, file, work);
    if (!report) return false;
    toolkit::shell().messageBox(QString::fromStdString(*report).trimmed(), words.title, toolkit::Icon::Information);
    return true;
}

std::optional<std::string> form1::runWithProgress(const ExchangeWords& words, const QString& file,
                                                  const ExchangeWork& work) {
    toolkit::Shell& shell = toolkit::shell();
    bool finished = false;
    std::optional<std::string> report;  // nothing when cancelled
    QString failure;
    try {
        data::ContactTable table(*cn_, modes::tableOf(currentMode()));
        // Gone before the summary box, which must not open behind it.
        const std::unique_ptr<toolkit::Progress> progress = shell.progress(this, words.title, words.working);
        const exchange::Options options{shell.today().year(),
                                        [&](const exchange::Progress& p) { return progress->step(p.fraction); }};
        report = work(table, options);
        finished = true;
    } catch (const exchange::Error& e) {
        failure = aboutFile(file, e.what());
    } catch (const data::Error& e) {
        failure = words.tableFailed + QString::fromStdString(e.what());
    }
    if (!finished) {
        shell.messageBox(words.failed + QStringLiteral("\n\n") + failure, words.title, toolkit::Icon::Critical);
        return std::nullopt;
    }
    if (!report) shell.messageBox(words.cancelled, words.title, toolkit::Icon::Information);
    return report;
}

}  // namespace records
