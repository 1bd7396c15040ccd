// The library as a host sees it: loaded at run time, reached only through its C exports.

#include "host/CNmDulmo.h"
#include "platform/win/BStr.h"
#include "platform/win/UnicodeString.h"
#include "tests/support/DemoFixture.h"

#include <QLibrary>
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One message as received from the library, with its text held in a QString of its own.
struct Mensaje {
    int32_t tipo;
    QString texto;
};

// Message handler given to the library. The context is the vector registered in SetUp, and
// fromUtf16 copies the text, so an entry does not depend on the library's pointer after the call
// returns.
int32_t recibir(void* contexto, int32_t tipo, const char16_t* texto, const char16_t*) {
    static_cast<std::vector<Mensaje>*>(contexto)->push_back({tipo, QString::fromUtf16(texto)});
    return 0;
}

// Loads the library once for the whole suite and opens a new message list for each test. The test
// calls the functions through resolved pointers; the header supplies just their types.
class Exports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        biblioteca = new QLibrary(QStringLiteral(NMDULMO_BIBLIOTECA));
        ASSERT_TRUE(biblioteca->load()) << biblioteca->errorString().toStdString();
    }
    // Looks up an export by name and gives it the type F. The name and the type are passed
    // separately, so the compiler cannot notice if they do not belong together.
    template <typename F> F f(const char* nombre) {
        auto funcion = reinterpret_cast<F>(biblioteca->resolve(nombre));
        EXPECT_NE(funcion, nullptr) << nombre;
        return funcion;
    }
    void SetUp() override {
        // mensajes belongs to this test's object, so TearDown has to withdraw the handler before
        // that object is destroyed.
        f<decltype(&VOpSetMessageHandler)>("VOpSetMessageHandler")(&recibir, &mensajes);
    }
    void TearDown() override {
        // Unloading comes first, while the handler can still record what the session reports as it
        // closes. A test that has already unloaded, or that opened no session, passes through here
        // as well.
        f<decltype(&VOpUnLoadDll)>("VOpUnLoadDll")();
        f<decltype(&VOpSetMessageHandler)>("VOpSetMessageHandler")(nullptr, nullptr);
    }
    // Opens a session through the UTF-16 entry with the given database path and returns the
    // window's identifier, or 0 when the start fails.
    uintptr_t cargarW(const QString& alias) {
        // utf16() points into the string itself, so the values are named variables that last until
        // the call returns.
        auto w = [](const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); };
        const QString protocolo = QStringLiteral("SQLITE"), vacio,
                      usuario = QStringLiteral("ADMIN"), empresa = QStringLiteral("1"),
                      version = QStringLiteral("1.0;2026-01-01");
        return f<decltype(&VOpLoadDllW)>("VOpLoadDllW")(1, w(protocolo), w(alias), w(vacio),
                                                        w(usuario), w(vacio), w(empresa), w(vacio),
                                                        w(version));
    }

    static QLibrary* biblioteca;
    std::vector<Mensaje> mensajes;
};
QLibrary* Exports::biblioteca = nullptr;

TEST_F(Exports, IdentityTextsInBothForms) {
    const struct {
        const char* bstr;
        const char* w;
        const char* valor;
    } casos[] = {
        {"getServerGuidNet", "getServerGuidNetW", "{8324D3F9-92DD-494F-B641-175208DFDEF7}"},
        {"getServerNameNet", "getServerNameNetW", "VNmDulmoBD.VNmDulmo"},
        {"getServerPublicT", "getServerPublicTW", "c41e7b09f3d5a862"}};
    // The strings are allocated by the library, so they are measured and released through its own
    // exports.
    auto liberar = f<decltype(&SysFreeString)>("SysFreeString");
    auto largo = f<decltype(&SysStringLen)>("SysStringLen");
    for (const auto& caso : casos) {
        NmBSTR texto = nullptr;
        // The three names in the table share one signature, so the type of getServerGuidNet serves
        // for each of them; the W forms below do the same.
        f<decltype(&getServerGuidNet)>(caso.bstr)(&texto);
        EXPECT_EQ(nm::bstrToQString(texto), QString::fromUtf8(caso.valor));
        // The length counts UTF-16 units. It equals strlen because the expected values are plain
        // ASCII.
        EXPECT_EQ(largo(texto), std::strlen(caso.valor));
        liberar(texto);

        const char16_t* constante = nullptr;
        const char16_t* resultado = f<decltype(&getServerGuidNetW)>(caso.w)(&constante);
        // The W form hands out the same pointer twice, as its result and through its argument, and
        // the test does not release it.
        EXPECT_EQ(resultado, constante);
        EXPECT_EQ(QString::fromUtf16(constante), QString::fromUtf8(caso.valor));
    }
    EXPECT_TRUE(mensajes.empty());
}

TEST_F(Exports, SessionResizeAndUnload) {
    const uintptr_t ventana = cargarW(nm::prueba::rutaDemo());
    ASSERT_NE(ventana, 0u) << (mensajes.empty() ? "" : mensajes[0].texto.toStdString());
    // The returned number is the native window identifier, from which Qt finds the form again.
    QWidget* forma = QWidget::find(static_cast<WId>(ventana));
    ASSERT_NE(forma, nullptr);
    EXPECT_EQ(forma->objectName(), QStringLiteral("FrmNmDulmo"));

    auto tamano = f<decltype(&CambiarTamano)>("CambiarTamano");
    auto tamanoW = f<decltype(&CambiarTamanoW)>("CambiarTamanoW");
    auto altura = f<decltype(&CambiarAltura)>("CambiarAltura");
    tamano(800, 600);
    const QSize esperado = forma->size();
    EXPECT_EQ(esperado, QSize(800, 600));
    // Moves away from 800 x 600 so that the text form has a real change to make; otherwise the
    // comparison with esperado would pass even if the call did nothing.
    tamano(700, 500);
    nm::HostUnicodeString ochocientos(QStringLiteral("800")), seiscientos(QStringLiteral("600"));
    tamanoW(ochocientos.data(), seiscientos.data());
    EXPECT_EQ(forma->size(), esperado);
    // Changes the height alone: the width stays at 800.
    altura(450);
    EXPECT_EQ(forma->size(), QSize(800, 450));

    // A text that is no whole number: nothing is resized and the error reaches the messages.
    nm::HostUnicodeString malo(QStringLiteral("6OO"));
    // The second text is a 6 followed by two capital letters O. The width is valid, yet it is not
    // applied on its own.
    tamanoW(ochocientos.data(), malo.data());
    EXPECT_EQ(forma->size(), QSize(800, 450));
    ASSERT_EQ(mensajes.size(), 1u);
    EXPECT_EQ(mensajes[0].tipo, 1);
    EXPECT_EQ(mensajes[0].texto, QStringLiteral("'6OO' no es un valor entero válido"));

    f<decltype(&VOpUnLoadDll)>("VOpUnLoadDll")();
    EXPECT_EQ(QWidget::find(static_cast<WId>(ventana)), nullptr);
    tamano(10, 10); // no session: ignored
    // Unloading again with no session open is accepted quietly: the message count stays at the one
    // entry from the bad number.
    f<decltype(&VOpUnLoadDll)>("VOpUnLoadDll")();
    EXPECT_EQ(mensajes.size(), 1u);
}

TEST_F(Exports, BstrEntryAndAFailedStart) {
    auto crear = f<decltype(&SysAllocString)>("SysAllocString");
    auto liberar = f<decltype(&SysFreeString)>("SysFreeString");
    // Keeps the allocated strings together, in the order of the entry's text parameters, so that
    // one loop can release them.
    std::vector<NmBSTR> textos;
    for (const QString& s :
         {QStringLiteral("SQLITE"), nm::prueba::rutaDemo(), QString(), QStringLiteral("ADMIN"),
          QString(), QStringLiteral("1"), QString(), QStringLiteral("1.0")})
        textos.push_back(crear(reinterpret_cast<const char16_t*>(s.utf16())));
    const uintptr_t ventana = f<decltype(&VOpLoadDll)>("VOpLoadDll")(
        1, textos[0], textos[1], textos[2], textos[3], textos[4], textos[5], textos[6], textos[7]);
    // Released as soon as the call returns and before any assertion, so a failed start does not
    // leave them allocated.
    for (NmBSTR t : textos)
        liberar(t);
    ASSERT_NE(ventana, 0u) << (mensajes.empty() ? "" : mensajes[0].texto.toStdString());
    EXPECT_NE(QWidget::find(static_cast<WId>(ventana)), nullptr);
    EXPECT_TRUE(mensajes.empty());

    // A database that is not there: no window, and the reason reaches the messages.
    EXPECT_EQ(cargarW(nm::prueba::rutaDemo() + QStringLiteral(".no-existe")), 0u);
    // The list was empty before this attempt, so the one entry is the reason for the failed start.
    ASSERT_EQ(mensajes.size(), 1u);
    EXPECT_EQ(mensajes[0].tipo, 1);
    EXPECT_EQ(QWidget::find(static_cast<WId>(ventana)), nullptr); // the earlier one was closed
}

} // namespace
