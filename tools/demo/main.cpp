// wardbank-demo: prepares a program folder to try the system with against the sandbox host.
//   wardbank-demo --program-folder DIR --database FILE --host-port N [--com-type 0|2]

#include <QCoreApplication>
#include <cstdio>

#include "tools/demo/demo_folder.h"

// Options are read as key and value pairs: an unknown key skips its value, and a key left in the
// last position with no value is ignored.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    wbdemo::DemoSetup setup;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--program-folder")
            setup.programFolder = args[i + 1];
        else if (args[i] == "--database")
            setup.database = args[i + 1];
        else if (args[i] == "--host-port")
            setup.hostPort = args[i + 1].toInt();
        else if (args[i] == "--com-type")
            setup.comType = args[i + 1].toInt();
    }
    // A port that is not a number parses to 0 and fails here, as does any link type other than 0
    // or 2. Exit code 2 marks a usage error and 1 a failed preparation.
    if (setup.programFolder.isEmpty() || setup.database.isEmpty() || setup.hostPort <= 0 ||
        (setup.comType != 0 && setup.comType != 2)) {
        std::fprintf(stderr,
                     "usage: wardbank-demo --program-folder DIR --database FILE --host-port N "
                     "[--com-type 0|2]\n");
        return 2;
    }
    QString failure;
    if (!wbdemo::PrepareDemoFolder(setup, &failure)) {
        std::fprintf(stderr, "wardbank-demo: %s\n", failure.toUtf8().constData());
        return 1;
    }
    return 0;
}
