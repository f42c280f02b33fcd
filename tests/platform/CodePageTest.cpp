/*
 * Checks the Windows-1252 conversion both ways. Encoding turns each character the page lacks into
 * a question mark, and all 256 bytes decode to distinct characters that encode back unchanged.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1252, EncodesTheCodePageAndMarksTheRest)
{
    const QString text =
        QStringLiteral("A£é€‘’—Ÿ") + QChar(0x0101) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("z");
    // There are only two question marks for ā and the emoji, although the emoji is a surrogate
    // pair. So the encoder counts code points, not UTF-16 units.
    const QByteArray expected("A\xA3\xE9\x80\x91\x92\x97\x9F??z");
    EXPECT_EQ(toWindows1252(text), expected);
    EXPECT_EQ(toWindows1252(QString(QChar(0x0080))), QByteArray("?")); // a C1 control the page reuses
}

TEST(Windows1252, EveryByteDecodesAndRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString decoded = fromWindows1252(all);
    ASSERT_EQ(decoded.size(), 256);
    EXPECT_EQ(decoded.at(0x80), QChar(0x20AC));
    EXPECT_EQ(decoded.at(0x9F), QChar(0x0178));
    EXPECT_EQ(decoded.at(0x81), QChar(0x0081)); // undefined in the page: kept as the control
    EXPECT_EQ(decoded.at(0xA3), QChar(0x00A3));
    EXPECT_EQ(toWindows1252(decoded), all);
}

} // namespace
