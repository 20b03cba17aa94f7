#pragma once
// Tests that compare with a reference tool (llvm-readobj, pefile, msgfmt,
// translate-toolkit, lconvert, ...) skip when it is not installed, so a
// developer without it can still run the suite. CI sets
// QENTRA_REQUIRE_REFERENCE_TOOLS: there a missing tool fails the test
// instead, so an agreement check can never drop out unnoticed.
#include <QtGlobal>
#include <QtTest>

namespace TestIo {

inline bool referenceToolsRequired()
{
    return !qEnvironmentVariableIsEmpty("QENTRA_REQUIRE_REFERENCE_TOOLS");
}

} // namespace TestIo

#define QENTRA_MISSING_REFERENCE_TOOL(message)                                                                         \
    do {                                                                                                               \
        if (TestIo::referenceToolsRequired())                                                                          \
            QFAIL(message);                                                                                            \
        QSKIP(message);                                                                                                \
    } while (false)
