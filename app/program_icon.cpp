#include "app/program_icon.h"

#include <QDir>
#include <QString>

// The resource sits in a static library: name it here so that it is linked in.
static void initIconResource() { Q_INIT_RESOURCE(program_icon); }

namespace kelmar::app {

QIcon ProgramIcon() {
    static const QIcon icon = [] {
        initIconResource();
        // One PNG per size, as the build rendered them; each file tells its size.
        const QDir dir(QStringLiteral(":/kelmar/icon"));
        QIcon built;
        for (const QString& name : dir.entryList(QDir::Files))
            built.addFile(dir.filePath(name));
        return built;
    }();
    return icon;
}

}  // namespace kelmar::app
