#include "index/headword_model.h"

#include "core/cp1251.h"
#include "core/errors.h"

namespace kelmar::ui {

HeadwordModel::HeadwordModel(const index::IndexFiles& index, const render::LookupRoad& road,
                             const render::DictionaryMode& mode, ErrorReport reportError,
                             QObject* parent)
    : QAbstractTableModel(parent),
      m_index(index),
      m_road(road),
      m_mode(mode),
      m_reportError(std::move(reportError)) {}

void HeadwordModel::setRows(int rows) {
    beginResetModel();
    // A negative count becomes an empty list; the reset around it makes attached views drop their
    // old indexes.
    m_rows = rows < 0 ? 0 : rows;
    endResetModel();
}

int HeadwordModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int HeadwordModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant HeadwordModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::AccessibleDescriptionRole) return description(index.row());
    if (role != Qt::DisplayRole && !(role == Qt::UserRole && index.column() == 0)) return {};
    // Painting cannot carry an exception; a refused read leaves the cell empty
    // and the next paint tries again. A failing disk is told once, not at
    // every repaint, and not from inside the paint: a message box there
    // would paint the list again.
    try {
        if (index.column() == 0) {
            const index::HeadwordText headword = m_index.ReadHeadwordText(index.row());
            if (role == Qt::UserRole) return headword.article;
            return QString::fromStdU16String(cp1251::ToUtf16(headword.text));
        }
        return QString::fromStdU16String(cp1251::ToUtf16(m_road.CellMark(index.row(), m_mode)));
    } catch (const FileError& error) {
        if (!m_errorReported && m_reportError) {
            m_errorReported = true;
            QMetaObject::invokeMethod(
                const_cast<HeadwordModel*>(this),
                [report = m_reportError, error] { report(error); }, Qt::QueuedConnection);
        }
        return {};
    }
}

QString HeadwordModel::description(int row) const {
    // "Синонімія, С: є стаття" — what column 2's mark says, in words.
    QString text = m_dictionaryName ? m_dictionaryName(m_mode) : QString();
    try {
        const std::string mark = m_road.CellMark(row, m_mode);
        if (!mark.empty())
            text += QStringLiteral(", %1: є стаття")
                        .arg(QString::fromStdU16String(cp1251::ToUtf16(mark)));
    } catch (const FileError&) {
        // The cell itself reports the failing read.
    }
    return text;
}

QVariant HeadwordModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("Реєстр");
    if (section == 1) return QStringLiteral("^");
    return {};
}

Qt::ItemFlags HeadwordModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace kelmar::ui
