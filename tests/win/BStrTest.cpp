#include "platform/win/BStr.h"
#include "platform/win/UnicodeString.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace nm;

TEST(BStr, LengthPrefixInBytesAndTerminatingZero) {
    BSTR texto = bstrFromQString(QStringLiteral("Liquidación"));
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(SysStringLen(texto), 11u);
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(texto) - 4, 4);
    EXPECT_EQ(bytes, 22u);
    EXPECT_EQ(texto[11], u'\0');
    EXPECT_EQ(bstrToQString(texto), QStringLiteral("Liquidación"));
    SysFreeString(texto);
}

TEST(BStr, EmbeddedZerosCountAndNullIsEmpty) {
    const char16_t datos[] = {u'a', u'\0', u'b'};
    BSTR texto = SysAllocStringLen(datos, 3);
    EXPECT_EQ(SysStringLen(texto), 3u);
    EXPECT_EQ(bstrToQString(texto), QString::fromUtf16(datos, 3));
    SysFreeString(texto);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(bstrToQString(nullptr), QString());
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
    BSTR vacio = SysAllocString(u"");
    ASSERT_NE(vacio, nullptr);
    EXPECT_EQ(SysStringLen(vacio), 0u);
    SysFreeString(vacio);
}

TEST(UnicodeString, LengthComesFromTheHeader) {
    HostUnicodeString texto(QStringLiteral("800"));
    EXPECT_EQ(unicodeStringToQString(texto.data()), QStringLiteral("800"));
    int32_t cabecera[2];
    std::memcpy(cabecera, reinterpret_cast<const char*>(texto.data()) - 8, 8);
    EXPECT_EQ(cabecera[0], -1); // a constant: nobody frees it but its owner
    EXPECT_EQ(cabecera[1], 3);
    EXPECT_EQ(unicodeStringToQString(nullptr), QString());
}
