#pragma once
// Where grids remember their column layout per user: a storage name ("Firm") and a section
// per grid ("Apt1", "Apt2"). The program keeps it in the registry of the current user.

#include <QByteArray>
#include <QString>

class QTableView;

namespace platform::registry {
class Store;
}

namespace wardbank {

class GridLayoutStore {
public:
    virtual ~GridLayoutStore() = default;
    virtual QByteArray Load(const QString& section) const = 0;
    virtual void Save(const QString& section, const QByteArray& layout) = 0;
};

// Keeps each section as a binary value "Columns" under "Software\<root>\Firm\<section>".
class RegistryGridLayouts : public GridLayoutStore {
public:
    RegistryGridLayouts(platform::registry::Store& store, QString root)
        : store_(store), root_(std::move(root)) {}
    QByteArray Load(const QString& section) const override;
    void Save(const QString& section, const QByteArray& layout) override;

private:
    std::string KeyPath(const QString& section) const;
    platform::registry::Store& store_;
    QString root_;
};

// Restores and keeps the column widths and order of a grid; a store of null does nothing. The
// number columns of a restored grid are widened again to their texts (grid_columns.h).
void RestoreGridLayout(QTableView* grid, const GridLayoutStore* store, const QString& section);
void KeepGridLayout(const QTableView* grid, GridLayoutStore* store, const QString& section);

}  // namespace wardbank
