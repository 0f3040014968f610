#pragma once
// main() of a GoogleTest binary whose cases need a QApplication. The build asks each binary for
// its list of cases, where there may be no display, so listing starts no QApplication.
#include <QApplication>
#include <gtest/gtest.h>

inline int RunTestsWithQApplication(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
