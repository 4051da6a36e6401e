#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <cstdlib>

// The fuzzer's bytes as what the program reads: UTF-8 text, as its files and command line
// hold it.
inline QString fuzzText(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A property that does not hold ends the run as a crash, for the fuzzer to keep.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "property failed: %s\n", #condition);                                                      \
            abort();                                                                                                   \
        }                                                                                                              \
    } while (false)

// Some of the code asks for the application object (its name, its translations).
inline void fuzzApplication()
{
    static int argc = 1;
    static char name[] = "kestrova-fuzz";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
}
