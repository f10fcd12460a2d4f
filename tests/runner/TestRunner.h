// The test classes of one area share one executable. Each test file keeps its usual
// QTEST_MAIN(Class) line; the build compiles it through a small generated unit that turns that
// line into a registration here, and the executable's main() runs the class named on its command
// line (CTest starts one process per class, so a class never sees another's process state).
#pragma once

namespace qmtest {

using ClassMain = int (*)(int argc, char **argv);

// Registers a test class under its file's short name ("tst_foo.cpp" -> "foo"). Returns true so
// that it can initialise a namespace-scope constant.
bool registerClass(const char *name, const char *className, ClassMain run);

} // namespace qmtest
