#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

// One property of an image's metadata as the information list shows it: the group that held it,
// its key and its value as the property dictionary gives it (numbers as numbers, texts as texts,
// raw bytes as QByteArray; an array as the texts of its elements joined with "  |  "). Made by
// the metadata flattening, never changed afterwards.
class EfixLuokka {
public:
    QString IsanNimi;     // the group: "Image" for an image's top level, else the nested group's key
    QVariant Key;         // the property's key, a text such as "FNumber"
    QVariant Value;       // invalid for a property without a value
    double ArvoDesi = 0;              // kept for the list's users; nothing here reads or writes it
    std::int64_t ArvoInteger = 0;     // likewise

    // The text that the list and the summary strip show for the value: raw bytes give "";
    // coordinates ("Latitude", "Longitude") keep "." as their point whatever the locale; version
    // arrays become dotted ("2.3.1"); texts with ":" (dates) are shown as they are; numbers with
    // a fraction are written with the user's decimal separator, up to 15 places and 15
    // significant digits, no leading zero (".004"); whole numbers without a fraction; numbers in
    // exponent form expanded. Numbers are taken from the value itself, never by reading its text
    // back; a text value is read strictly (a group separator ends the number), and a text that is
    // not wholly one number (a version "32.1.A.1.185_0_f500", a joined list) is shown whole.
    QString PalautaArvo() const;

    // The exposure bias in EV for the key "ExposureBiasValue", else 0.
    double PalautaNumerinenArvo() const;

    // The value as a number: a number as it is, a text only when the whole of it is one number in
    // the user's locale or with "." as the point (no group separators). Empty for anything else.
    std::optional<double> numericValue() const;
};
