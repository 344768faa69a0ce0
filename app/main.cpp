// The dictionary program: only starts the application.
#include "app/kelmar_app.h"

int main(int argc, char** argv) {
    kelmar::app::PrepareWebEngine();
    kelmar::app::CKelmarApp app(argc, argv);
    return app.run();
}
