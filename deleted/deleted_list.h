#pragma once
// The deleted records of one table as a window lists them, in three columns: number, name
// and when deleted, newest first. They are read slice by slice, the first at once and the
// next when the list is scrolled to its end, so that the window opens as quickly over
// 100,000 of them as over one; a listed record is held as its three texts and the id it is
// restored or removed by.

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace data {
class DeletedRecords;
class Error;
struct Restored;
}  // namespace data

namespace deleted {

// When a record was deleted, from the stored UTC "YYYY-MM-DDTHH:MM:SSZ": in local time, as
// the program shows a date ("dd/mm/yyyy") and then "hh:mm". Any other text as it is stored.
QString deletedAtText(const std::string& utc);

class DeletedList : public QAbstractTableModel {
public:
    enum Column { kNumber, kName, kDeleted, kColumnCount };
    static constexpr std::size_t kSlice = 256;

    // A slice read for the list view fails only through `readFailed`: the view's call of
    // fetchMore cannot carry the exception. The list reads no more after it.
    using ReadFailure = std::function<void(const data::Error&)>;
    DeletedList(std::unique_ptr<data::DeletedRecords> records, ReadFailure readFailed, QObject* parent = nullptr);
    ~DeletedList() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The next slice; a failure is thrown (data::Error) and the list stays as it was.
    void readSlice();
    // None listed and none left to read.
    bool empty() const { return entries_.empty() && !more_; }
    // The record at `row` back into its table, or removed for good; then out of the list. A
    // failure is thrown (data::Error) and the list stays as it was.
    data::Restored restore(int row);
    void removeForGood(int row);
    // A record out of the list (found gone). When it was the last one listed, the next
    // slice is read.
    void drop(int row);

private:
    struct Entry {
        std::int64_t id;
        QString number, name, deletedAt;
    };

    std::int64_t id(int row) const { return entries_.at(static_cast<std::size_t>(row)).id; }

    std::unique_ptr<data::DeletedRecords> records_;
    ReadFailure readFailed_;
    std::vector<Entry> entries_;
    std::optional<std::int64_t> oldestRead_;  // the next slice goes on from the one before it
    bool more_ = true;
};

}  // namespace deleted
