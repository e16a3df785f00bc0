#pragma once

// Linking this file gives the test binary one QApplication for all of its tests.
namespace apptest {
void EnsureApplication();
}
