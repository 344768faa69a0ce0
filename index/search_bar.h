// The search bar: the button "Пошук" and the search box. A search finds the
// first headword not before the typed word (by letter code, in the
// database), scrolls the word list to show it second and selects it.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "index/pane_context.h"

namespace kelmar::ui {

class CTrGr;

class CFindForm : public QWidget {
    Q_OBJECT
public:
    // objectNames: "searchButton", "searchBox".
    explicit CFindForm(PaneContext& context, QWidget* parent = nullptr);

    // The list reference: the word list the search scrolls and selects in.
    void setWordList(CTrGr* list) { m_list = list; }

    // First update: centres the button and the box vertically in the bar.
    void initialUpdate();

    // The search of the box's text (button or Enter). Database errors go to
    // the context's error report; the list then stays where it was.
    void search();

    // The text of the last search.
    const QString& searchText() const { return m_searchText; }
    QLineEdit* searchBox() const { return m_box; }
    QPushButton* searchButton() const { return m_button; }

signals:
    // Command 32778: the frame opens the settings dialog.
    void settingsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void switchToUkrainianLayout();
    void centreControls();

    PaneContext& m_ctx;
    CTrGr* m_list = nullptr;
    QPushButton* m_button = nullptr;
    QLineEdit* m_box = nullptr;
    QString m_searchText;
    bool m_centred = false;
    bool m_shownOnce = false;
};

}  // namespace kelmar::ui
