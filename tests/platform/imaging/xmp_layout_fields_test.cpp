// The layout properties of an XMP packet are fitted in its text, wherever and however the packet
// states them, and nothing else of it changes.
#include "platform/imaging/XmpLayoutFields.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct PacketCase {
    const char* name;
    const char* packet;
    const char* expected;  // nullptr: the packet comes back unchanged
};

void PrintTo(const PacketCase& c, std::ostream* os)
{
    *os << c.name;
}

class XmpLayoutFieldsTable : public ::testing::TestWithParam<PacketCase> {};

TEST_P(XmpLayoutFieldsTable, FitsOnlyTheLayoutPropertiesInTheText)
{
    const PacketCase& c = GetParam();
    const QByteArray packet(c.packet);
    const QByteArray fitted = platform::XmpLayoutFields::fitted(packet, 640, 480);
    EXPECT_EQ(fitted.toStdString(), c.expected ? std::string(c.expected) : packet.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmpLayoutFieldsTable,
    ::testing::Values(
        PacketCase{"Elements",
                   "<x xmlns:tiff='http://ns.adobe.com/tiff/1.0/' xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">"
                   "<tiff:Orientation>6</tiff:Orientation>\n  <exif:PixelXDimension> 4000 </exif:PixelXDimension>"
                   "<exif:PixelYDimension>3000</exif:PixelYDimension><tiff:ImageWidth>4000</tiff:ImageWidth>"
                   "<tiff:ImageLength>3000</tiff:ImageLength></x>",
                   "<x xmlns:tiff='http://ns.adobe.com/tiff/1.0/' xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">"
                   "<tiff:Orientation>1</tiff:Orientation>\n  <exif:PixelXDimension> 640 </exif:PixelXDimension>"
                   "<exif:PixelYDimension>480</exif:PixelYDimension><tiff:ImageWidth>640</tiff:ImageWidth>"
                   "<tiff:ImageLength>480</tiff:ImageLength></x>"},
        PacketCase{"AttributesUnderAnotherPrefix",
                   "<rdf:Description rdf:about=\"uuid:1\" xmlns:t=\"http://ns.adobe.com/tiff/1.0/\"\n"
                   "   t:Orientation=\"8\" t:Make=\"8\" t:ImageWidth='10'/>",
                   "<rdf:Description rdf:about=\"uuid:1\" xmlns:t=\"http://ns.adobe.com/tiff/1.0/\"\n"
                   "   t:Orientation=\"1\" t:Make=\"8\" t:ImageWidth='640'/>"},
        PacketCase{"AnElementWithAnAttribute",
                   "<r xmlns:exif='http://ns.adobe.com/exif/1.0/'><exif:PixelYDimension rdf:parseType='Literal'>"
                   "12</exif:PixelYDimension></r>",
                   "<r xmlns:exif='http://ns.adobe.com/exif/1.0/'><exif:PixelYDimension rdf:parseType='Literal'>"
                   "480</exif:PixelYDimension></r>"},
        // The tiff prefix names another namespace here: its Orientation is not the picture's.
        PacketCase{"APrefixOfAnotherNamespace",
                   "<r xmlns:tiff='http://example.com/not-tiff/'><tiff:Orientation>6</tiff:Orientation></r>", nullptr},
        // A prefix bound to two namespaces in one packet is left alone.
        PacketCase{"AnAmbiguousPrefix",
                   "<r xmlns:t='http://ns.adobe.com/tiff/1.0/'><t:Orientation>6</t:Orientation>"
                   "<q xmlns:t='http://example.com/'/></r>",
                   nullptr},
        PacketCase{"ValuesAlreadyRight",
                   "<r xmlns:tiff='http://ns.adobe.com/tiff/1.0/'><tiff:Orientation>1</tiff:Orientation>"
                   "<tiff:ImageWidth>640</tiff:ImageWidth></r>",
                   nullptr},
        PacketCase{"NoLayoutProperties",
                   "<?xpacket begin='\xef\xbb\xbf'?><r xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                   "<dc:format>image/jpeg</dc:format></r>\n     \n<?xpacket end='w'?>",
                   nullptr},
        // A structured value is no number to replace.
        PacketCase{"AStructuredValue",
                   "<r xmlns:exif='http://ns.adobe.com/exif/1.0/'><exif:PixelXDimension><rdf:Seq/></exif:PixelXDimension></r>",
                   nullptr}),
    [](const ::testing::TestParamInfo<PacketCase>& info) { return std::string(info.param.name); });

// Bytes that are not UTF-8 text (a Latin-1 title, a stray byte) stay as they were around the edit.
TEST(XmpLayoutFields, KeepsEveryOtherByte)
{
    static const char text[] = "<r xmlns:tiff='http://ns.adobe.com/tiff/1.0/'>\xe9\xff\x00<tiff:Orientation>3</tiff:Orientation>\x80</r>";
    const QByteArray packet(text, sizeof text - 1);
    QByteArray expected = packet;
    expected.replace(">3<", ">1<");
    EXPECT_EQ(platform::XmpLayoutFields::fitted(packet, 1, 1), expected);
}

} // namespace
