/*
 * Keeps each grid's header state as a binary "Columns" value under a registry key built from the
 * root and the grid's section, and puts it back on a table's horizontal header. Restoring is
 * followed by refitting the number columns, so a layout saved under another font or before larger
 * amounts came cannot leave amounts cut.
 */
#include "client/transfer/grid_layout.h"

#include <QHeaderView>
#include <QTableView>

#include "client/transfer/grid_columns.h"
#include "platform/registry/registry.h"

namespace wardbank {

std::string RegistryGridLayouts::KeyPath(const QString& section) const {
    return (QStringLiteral("Software\\") + root_ + QStringLiteral("\\Firm\\") + section)
        .toStdString();
}

QByteArray RegistryGridLayouts::Load(const QString& section) const {
    // A missing key or value yields an empty array, which RestoreGridLayout takes as no layout
    // kept and leaves the grid's own widths.
    auto key = store_.OpenKey(KeyPath(section), false);
    if (!key) return {};
    auto bytes = key->ReadBinary("Columns");
    if (!bytes) return {};
    return QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
}

void RegistryGridLayouts::Save(const QString& section, const QByteArray& layout) {
    auto key = store_.OpenKey(KeyPath(section), true);
    if (!key) return;  // a layout that cannot be kept is not worth a message
    (void)key->WriteBinary("Columns", std::vector<std::uint8_t>(layout.begin(), layout.end()));
}

void RestoreGridLayout(QTableView* grid, const GridLayoutStore* store, const QString& section) {
    if (!store) return;
    const QByteArray layout = store->Load(section);
    if (layout.isEmpty()) return;
    grid->horizontalHeader()->restoreState(layout);
    // A layout kept under another font, or before larger amounts came, may be too narrow.
    FitNumberColumns(grid);
}

void KeepGridLayout(const QTableView* grid, GridLayoutStore* store, const QString& section) {
    if (store) store->Save(section, grid->horizontalHeader()->saveState());
}

}  // namespace wardbank
