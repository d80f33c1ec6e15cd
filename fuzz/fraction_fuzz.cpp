// The exposure-fraction conversion of the information window on any text, with the reciprocal
// table built as at start-up; the table look-up and the text split beside it.
#include "support/FuzzScratch.h"

#include "info/TermiModule.h"

#include <QStringList>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::FuzzScratch::initialise(argc, argv);
    TermiModule::AlustaDesimaaliluvut();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));

    // "whole|numerator|denominator" or nothing.
    const QString fraction = TermiModule::DesimaaliMurtoluvuksi(text);
    if (!fraction.isEmpty()) {
        const QStringList parts = fraction.split(QLatin1Char('|'));
        if (parts.size() != 3) std::abort();
        bool ok = false;
        const qlonglong denominator = parts.at(2).toLongLong(&ok);
        if (!ok || denominator <= 0) std::abort();
    }

    const QString entry = TermiModule::PalautaKokoLuku(text);
    if (entry.contains(QLatin1Char('\n'))) std::abort();

    // The first character (when there is one) is the separator of the rest.
    const QString separator = text.left(1);
    const QString rest = text.mid(1);
    const QStringList pieces = TermiModule::Zplit(rest, separator);
    if (pieces.isEmpty()) std::abort();
    if (!separator.isEmpty() && pieces.join(separator) != rest) std::abort();
    return 0;
}
