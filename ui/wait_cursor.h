// The wait cursor of the whole program (an override cursor). Turning it off
// when it is not on changes nothing; each "on" is one level.
#pragma once

namespace kelmar::ui {

void WaitCursor(bool on);

}  // namespace kelmar::ui
