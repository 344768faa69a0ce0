/*
 * Creates the one shared state on the first State() call.
 */
#include "app/program_state.h"

namespace kelmar::app {

ProgramState& State() {
    static ProgramState state;
    return state;
}

}  // namespace kelmar::app
