// The virtual model behind the word list: rowCount() rows of two columns,
// every cell read from the headword index when the view asks for it.
#pragma once

#include <QAbstractTableModel>
#include <exception>
#include <functional>

#include "index/index_files.h"
#include "render/lookup_road.h"

namespace kelmar::ui {

class HeadwordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Shows an error to the user (the "tavena" box); may be empty.
    using ErrorReport = std::function<void(const std::exception&)>;

    // All references must outlive the model; nothing of the index is cached.
    // reportError gets the first file error of the model's life, once, after
    // the paint that hit it; later ones only leave their cells empty.
    HeadwordModel(const index::IndexFiles& index, const render::LookupRoad& road,
                  const render::DictionaryMode& mode, ErrorReport reportError = {},
                  QObject* parent = nullptr);

    // Names a dictionary for the cells' accessible descriptions; may stay unset.
    void setDictionaryName(std::function<QString(render::DictionaryMode)> name) {
        m_dictionaryName = std::move(name);
    }

    // The list starts empty; the pane's first update sets the count once.
    void setRows(int rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Column 0: the headword (Qt::UserRole: its article number); column 1:
    // the mark of the current dictionary. Both cells describe themselves
    // (Qt::AccessibleDescriptionRole) by the dictionary and the mark. A failing read shows an empty
    // cell (and is reported once, see above).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString description(int row) const;

    const index::IndexFiles& m_index;
    const render::LookupRoad& m_road;
    const render::DictionaryMode& m_mode;
    ErrorReport m_reportError;
    std::function<QString(render::DictionaryMode)> m_dictionaryName;
    mutable bool m_errorReported = false;
    int m_rows = 0;
};

}  // namespace kelmar::ui
