// The templates in the real engine: every placeholder filled with a text that
// names its number, the table read back by the geometry of its cells, and
// every number found in the cell its row and column labels give it.
#include <unistd.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <map>
#include <set>

#include "render/paradigm_layouts.h"
#include "render/paradigm_page.h"
#include "render/template_store.h"

using namespace kelmar::render;

namespace {

// Every td of the table with its box, background and the styles of its text.
const char* const kReadTable = R"(
(function() {
  const cells = [];
  for (const td of document.querySelectorAll('table td')) {
    const r = td.getBoundingClientRect();
    const b = td.querySelector('b'), f = td.querySelector('b font'), p = td.querySelector('p');
    cells.push({text: td.innerText.trim(), bg: getComputedStyle(td).backgroundColor,
      left: r.left, top: r.top, right: r.right, bottom: r.bottom,
      weight: b ? getComputedStyle(b).fontWeight : '',
      color: f ? getComputedStyle(f).color : '',
      margin: p ? getComputedStyle(p).marginLeft : ''});
  }
  const h4 = [...document.querySelectorAll('h4')].map(h => h.innerText.trim());
  const ps = [...document.querySelectorAll('body > font > p, body > p')].map(p => p.innerText.trim());
  const table = document.querySelector('table');
  return JSON.stringify({title: document.title, cells: cells, h4: h4, ps: ps,
    border: table.getAttribute('border'),
    centred: table.getBoundingClientRect().left > 0 &&
      Math.abs(table.getBoundingClientRect().left + table.getBoundingClientRect().right -
               document.documentElement.clientWidth) < 4});
})()
)";

// The raw answer of the page script together with the cells placed on a grid. A failed load gives
// an empty one, which callers recognise by its empty cells.
struct Read {
    QJsonObject page;
    std::vector<PlacedCell> cells;
};

// Grid positions from the boxes: distinct left and top edges are the columns
// and rows; a cell spans the edges inside its box.
std::vector<PlacedCell> placeByGeometry(const QJsonArray& boxes) {
    // Rounded to whole pixels, so that cells of one row or column share an edge despite fractions,
    // and kept sorted, so that the position in the set is the row or column number.
    std::set<int> lefts, tops;
    for (const auto& v : boxes) {
        lefts.insert(qRound(v[QStringLiteral("left")].toDouble()));
        tops.insert(qRound(v[QStringLiteral("top")].toDouble()));
    }
    // Counts the edges smaller than x. With edges 10, 110 and 210, the value 110 gives 1, and 180
    // gives 2.
    auto indexOf = [](const std::set<int>& edges, int x) {
        return static_cast<int>(std::distance(edges.begin(), edges.lower_bound(x)));
    };
    std::vector<PlacedCell> cells;
    for (const auto& v : boxes) {
        const QJsonObject o = v.toObject();
        const int l = qRound(o[QStringLiteral("left")].toDouble());
        const int t = qRound(o[QStringLiteral("top")].toDouble());
        const int r = qRound(o[QStringLiteral("right")].toDouble());
        const int b = qRound(o[QStringLiteral("bottom")].toDouble());
        PlacedCell c;
        c.row = indexOf(tops, t);
        c.column = indexOf(lefts, l);
        // The number of row edges above the cell's bottom, less its own row. With tops 0, 30 and
        // 60, a cell from 0 to 88 gives 3 - 0 = 3 rows. Taking one pixel off keeps a bottom
        // rounded to 31 from counting the row that starts at 30.
        c.rowSpan = indexOf(tops, b - 1) - c.row;
        c.colSpan = indexOf(lefts, r - 1) - c.column;
        // A box no more than a pixel high or wide would come out as 0, but a cell takes up at
        // least one place.
        if (c.rowSpan < 1) c.rowSpan = 1;
        if (c.colSpan < 1) c.colSpan = 1;
        const QString text = o[QStringLiteral("text")].toString();
        c.text = text.toStdString();
        // The background is tested before the text, so an empty grey corner cell is a label as
        // well.
        if (o[QStringLiteral("bg")].toString() == QStringLiteral("rgb(192, 192, 192)")) {
            c.kind = CellKind::Label;
        } else if (text == QStringLiteral("<>")) {
            c.kind = CellKind::Fixed;
        } else {
            c.kind = CellKind::Value;
            // F12 gives 12. A text without the leading F gives -1, which matches no field and
            // fails the range check in everyNumberStandsInItsCell.
            c.field = text.startsWith(QLatin1Char('F')) ? text.mid(1).toInt() : -1;
        }
        cells.push_back(c);
    }
    return cells;
}

// The tests share one view and the loaded templates. Each reads a template through load and then
// compares the numbers found in the cells with the layout tables or with fixed expectations.
class RenderEngineTest : public QObject {
    Q_OBJECT

private:
    QWebEngineView* m_view = nullptr;

    // Fills the template, shows it in the view and reads the table back. The id must have a
    // layout, since its field count is used unchecked. A failed load or a timeout returns an empty
    // Read.
    Read load(int id) {
        std::string html = Template(id);
        Substitute(html, "*[text]", "TEXTX");
        Substitute(html, "[gram]", "GRAMX");
        Substitute(html, "[(sem comment)]", "SEMX");
        Substitute(html, "[WORD]", "WORDX");
        // Field__1 is also the start of Field__12, but replacing it there leaves F12, the same
        // text that number 12 would get in its own turn.
        for (int k = 1; k <= FindTemplateLayout(id)->fieldCount; ++k)
            Substitute(html, "Field__" + std::to_string(k), "F" + std::to_string(k));
        // Created before setHtml so that the signal cannot be missed. Its argument tells whether
        // the load succeeded, so a signal alone is not enough.
        QSignalSpy loaded(m_view, &QWebEngineView::loadFinished);
        m_view->setHtml(QString::fromStdString(html), QUrl(QStringLiteral("file:///")));
        if (!loaded.wait(60000) || !loaded.first().first().toBool()) return {};
        QString json;
        bool done = false;
        // The engine answers later through the callback, so the wait below has to keep the event
        // loop running until done is set.
        m_view->page()->runJavaScript(QString::fromUtf8(kReadTable), [&](const QVariant& v) {
            json = v.toString();
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 60000)) return {};
        Read read;
        read.page = QJsonDocument::fromJson(json.toUtf8()).object();
        read.cells = placeByGeometry(read.page[QStringLiteral("cells")].toArray());
        return read;
    }

    static const PlacedCell* cellOf(const std::vector<PlacedCell>& cells, int field) {
        for (const PlacedCell& c : cells)
            if (c.kind == CellKind::Value && c.field == field) return &c;
        return nullptr;
    }
    // The field numbers of the row whose label in the first column equals the text, from left to
    // right, with 0 for the fixed cell. Without such a label row stays -1, no cell matches and the
    // result is empty. A cell that spans down from a row above belongs to the row where it starts.
    static std::vector<int> rowFields(const std::vector<PlacedCell>& cells,
                                      const std::string& label) {
        int row = -1;
        for (const PlacedCell& c : cells)
            if (row < 0 && c.kind == CellKind::Label && c.column == 0 && c.text == label)
                row = c.row;
        std::vector<const PlacedCell*> in;
        for (const PlacedCell& c : cells)
            if (c.row == row && c.kind != CellKind::Label) in.push_back(&c);
        std::sort(in.begin(), in.end(), [](auto* a, auto* b) { return a->column < b->column; });
        std::vector<int> fields;
        for (const PlacedCell* c : in) fields.push_back(c->kind == CellKind::Fixed ? 0 : c->field);
        return fields;
    }

private slots:
    void initTestCase() {
        // Templates must be loaded before load is first called, and a failure here stops the whole
        // run.
        QCOMPARE(LoadTemplates(), 1);
        m_view = new QWebEngineView;
        m_view->resize(1200, 1600);
        m_view->show();
    }
    void cleanupTestCase() {
        // The view has no parent, so it is deleted here, while the application still exists. If
        // loading the templates failed it is still null, which delete accepts.
        delete m_view;
        ReleaseTemplates();
    }

    // One data row for each known layout, named by its id, so a failure report names the template.
    void everyNumberStandsInItsCell_data() {
        QTest::addColumn<int>("id");
        for (const TemplateLayout& t : TemplateLayouts())
            QTest::newRow(std::to_string(t.id).c_str()) << t.id;
    }
    void everyNumberStandsInItsCell() {
        QFETCH(int, id);
        const TemplateLayout& layout = *FindTemplateLayout(id);
        const Read read = load(id);
        // Catches a failed load before the checks below read from an empty page.
        QVERIFY(!read.cells.empty());
        QCOMPARE(read.page[QStringLiteral("title")].toString(),
                 QString::fromStdString(layout.title));
        QCOMPARE(read.page[QStringLiteral("border")].toString(), QStringLiteral("1"));
        QVERIFY(read.page[QStringLiteral("centred")].toBool());
        const QJsonArray h4 = read.page[QStringLiteral("h4")].toArray();
        QCOMPARE(h4.size(), 2);
        // Template 167 has a plain hyphen between the word and the grammar text, the others an en
        // dash.
        QCOMPARE(h4[0].toString(), id == 167 ? QStringLiteral("WORDX - GRAMX")
                                             : QString::fromUtf8("WORDX \u2013 GRAMX"));
        QCOMPARE(h4[1].toString(), QStringLiteral("SEMX"));
        QVERIFY(read.page[QStringLiteral("ps")].toArray().contains(QStringLiteral("TEXTX")));

        // Styles: grey labels in bold blue, values in a paragraph with a margin.
        for (const auto& v : read.page[QStringLiteral("cells")].toArray()) {
            const QJsonObject o = v.toObject();
            if (o[QStringLiteral("bg")].toString() == QStringLiteral("rgb(192, 192, 192)")) {
                // An empty label may have no bold or font element, and the script then reports
                // empty styles.
                if (o[QStringLiteral("text")].toString().isEmpty()) continue;
                QCOMPARE(o[QStringLiteral("color")].toString(), QStringLiteral("rgb(0, 0, 128)"));
                QVERIFY(o[QStringLiteral("weight")].toString().toInt() >= 700);
            } else {
                QCOMPARE(o[QStringLiteral("margin")].toString(), QStringLiteral("10px"));
            }
        }

        // Every number once, in the cell named by the labels the engine shows.
        std::map<int, std::string> shown;
        // KeyCells derives a key for each number from the labels around it in the table as
        // displayed, independently of where the template's source puts the number.
        for (auto& [field, key] : KeyCells(layout.kind, read.cells)) {
            QVERIFY2(field >= 1 && field <= layout.fieldCount, key.c_str());
            // emplace refuses a field that is already there, so a number standing in two cells
            // fails here.
            QVERIFY2(shown.emplace(field, key).second, key.c_str());
        }
        // The numbers are distinct and lie between 1 and the field count, so an equal count proves
        // that none is missing: 21 different numbers from 1 to 21 leave no gap.
        QCOMPARE(static_cast<int>(shown.size()), layout.fieldCount);
        for (const auto& [field, key] : shown)
            QCOMPARE(QString::fromStdString(key),
                     QString::fromUtf8(CellKey(id, field).data(),
                                       static_cast<qsizetype>(CellKey(id, field).size())));
        // Only verb tables have the fixed cell, and exactly one of it. The expected values are
        // long to match the type count_if returns, as QCOMPARE wants both sides alike.
        const bool verb = layout.kind == TableKind::Verb;
        QCOMPARE(std::count_if(read.cells.begin(), read.cells.end(),
                               [](const PlacedCell& c) { return c.kind == CellKind::Fixed; }),
                 verb ? 1L : 0L);
    }

    // A few cells straight from the published tables.
    void publishedCells() {
        const Read surname = load(166);
        // The numbering runs down the columns: this row's numbers rise by 7 from column to column
        // here, and by 6 in the two tables below.
        QCOMPARE(rowFields(surname.cells, "кличний"), (std::vector<int>{7, 14, 21}));
        const Read adjective = load(168);
        QCOMPARE(rowFields(adjective.cells, "орудний"), (std::vector<int>{5, 11, 17, 23}));
        const Read numeral = load(159);
        QCOMPARE(rowFields(numeral.cells, "орудний"), (std::vector<int>{5, 11, 17, 23}));
        // The past numbers are listed as the top cell, the plural beside it, then the two cells
        // under the top one. For 169, cell 11 has 14 on its right and 12 and 13 below it; the
        // other two tables number the same block differently.
        for (auto [id, person, past] :
             {std::tuple{169, "1 особа", std::vector<int>{11, 14, 12, 13}},
              {170, "1 особа", std::vector<int>{19, 20, 21, 22}},
              {171, "1 особа", std::vector<int>{19, 22, 20, 21}}}) {
            const Read verb = load(id);
            // The first person of the imperative is the fixed cell.
            QCOMPARE(rowFields(verb.cells, person).front(), 0);
            const PlacedCell* m = cellOf(verb.cells, past[0]);
            const PlacedCell* plural = cellOf(verb.cells, past[1]);
            const PlacedCell* f = cellOf(verb.cells, past[2]);
            const PlacedCell* n = cellOf(verb.cells, past[3]);
            // cellOf returns null for a number that is not in the table, so this has to come
            // before the positions are compared.
            QVERIFY(m && plural && f && n);
            QCOMPARE(plural->row, m->row);
            QCOMPARE(plural->column, m->column + 1);
            // The plural cell stands beside all three singular cells, so the geometry must give it
            // their three rows.
            QCOMPARE(plural->rowSpan, 3);
            QCOMPARE(f->row, m->row + 1);
            QCOMPARE(n->row, m->row + 2);
            QCOMPARE(f->column, m->column);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The engine's sandbox refuses to run as root.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Created after the sandbox setting, which the engine reads from the environment when it
    // starts, and before the test object, whose view needs an application.
    QApplication app(argc, argv);
    RenderEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "render_engine_test.moc"
