// The document of the article view: it holds no data, reads and writes
// nothing, and a new one always succeeds.
#pragma once

#include <QObject>

namespace kelmar::ui {

class CKelmarDoc : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool OnNewDocument() { return true; }
};

}  // namespace kelmar::ui
