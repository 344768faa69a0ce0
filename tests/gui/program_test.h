// A QtTest object over the program as main starts it, on a staged machine
// and a set in the test's folder.
#pragma once

#include <QObject>
#include <QtTest>
#include <memory>
#include <string>

#include "app/program_state.h"
#include "app/startup.h"
#include "tests/gui/app_fixture.h"
#include "ui/main_frame.h"

namespace kelmar::testing {

class ProgramTest : public QObject {
protected:
    // Starts the program on the set in m_dir (set/program/ and set/cd/, the
    // temporary folder tmp/) and waits for its window; false without one.
    bool startProgram() {
        m_machine = std::make_unique<StagedMachine>(m_dir + "set/program/", m_dir + "set/cd/",
                                                    m_dir + "tmp/");
        m_startup = std::make_unique<app::Startup>(m_state);
        m_startup->InitInstance();
        m_frame = m_startup->frame();
        return m_frame && QTest::qWaitForWindowExposed(m_frame);
    }
    void stopProgram() {
        m_startup->ExitInstance(0);
        m_startup.reset();
        m_machine.reset();
    }

    std::string m_dir;
    std::unique_ptr<StagedMachine> m_machine;
    app::ProgramState m_state;
    std::unique_ptr<app::Startup> m_startup;
    ui::C3WaySplitterFrame* m_frame = nullptr;
};

}  // namespace kelmar::testing
