/*
 * Checks the JSON reader and writer by parsing bytes with Json::leer and comparing what comes
 * back. Slots that have a _data partner run once for each row it adds, and read that row's columns
 * by name with QFETCH. The rows fix three contracts: accepted text and its written form, text that
 * must be refused, and how parsed values turn into QString and int. Two slots without rows cover
 * extreme nesting and repeated keys.
 */
#include "settings/json.h"

#include <QTest>

class TestJson : public QObject {
    Q_OBJECT
private slots:
    void ida_y_vuelta_data();
    void ida_y_vuelta();
    void invalido_data();
    void invalido();
    void anidamiento_profundo();
    void cadenas_decodificadas_data();
    void cadenas_decodificadas();
    void entero_data();
    void entero();
    void clave_repetida();
};

// salida is the writer's own form, not the input's: one line, a space after each comma and colon,
// ASCII only, with lowercase hex in escapes. Empty containers stay {} and [].
void TestJson::ida_y_vuelta_data() {
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<QByteArray>("salida");
    QTest::newRow("separators, one line")
        << QByteArray("{\n  \"a\" :1,\"b\":[1,2 , {}],\r\n\t\"c\":[]}")
        << QByteArray(R"({"a": 1, "b": [1, 2, {}], "c": []})");
    QTest::newRow("member order kept")
        << QByteArray(R"({"z": 1, "a": 2, "m": 3})") << QByteArray(R"({"z": 1, "a": 2, "m": 3})");
    // Numbers must keep their source text. Passing through a double would turn 1.50 into 1.5 and
    // lose the last digits of the 23-digit integer.
    QTest::newRow("numbers as read")
        << QByteArray(R"([1.50, -0, 1E+2, 2e-3, 0.0, 12345678901234567890123])")
        << QByteArray(R"([1.50, -0, 1E+2, 2e-3, 0.0, 12345678901234567890123])");
    QTest::newRow("number words") << QByteArray("[NaN,Infinity,-Infinity]")
                                  << QByteArray("[NaN, Infinity, -Infinity]");
    QTest::newRow("literals") << QByteArray("[true,false,null]")
                              << QByteArray("[true, false, null]");
    QTest::newRow("short escapes, bare slash")
        << QByteArray(R"(["\"\\\/\b\f\n\r\t/"])") << QByteArray(R"(["\"\\/\b\f\n\r\t/"])");
    QTest::newRow("other controls and DEL")
        << QByteArray("[\"\\u0001\\u001F\x7f\"]") << QByteArray(R"(["\u0001\u001f\u007f"])");
    QTest::newRow("non-ASCII, lowercase hex")
        << QByteArray("[\"M\xc3\xbasica \xc3\xb1 \xe2\x82\xac \\u00C9\"]")
        << QByteArray(R"(["M\u00fasica \u00f1 \u20ac \u00c9"])");
    // 0x1F3A7 - 0x10000 = 0xF3A7; its top ten bits, 0x3C, give 0xD83C and its low ten, 0x3A7, give
    // 0xDFA7.
    QTest::newRow("above U+FFFF as a surrogate pair")
        << QByteArray("[\"\xf0\x9f\x8e\xa7\"]") << QByteArray(R"(["\ud83c\udfa7"])");
    QTest::newRow("escaped pair stays a pair")
        << QByteArray(R"(["\uD83C\uDFA7"])") << QByteArray(R"(["\ud83c\udfa7"])");
    QTest::newRow("lone surrogates round-trip")
        << QByteArray(R"(["\ud800", "x\uDFFFy"])") << QByteArray(R"(["\ud800", "x\udfffy"])");
    QTest::newRow("escaped NUL") << QByteArray(R"(["a\u0000b"])") << QByteArray(R"(["a\u0000b"])");
    QTest::newRow("keys escaped too")
        << QByteArray("{\"cl\xc3\xa1ve\\n\": 1}") << QByteArray(R"({"cl\u00e1ve\n": 1})");
    QTest::newRow("scalar top level") << QByteArray(" 42 ") << QByteArray("42");
    // With the 300-level row in invalido_data this brackets the limit: 200 levels must pass and
    // 300 must fail.
    QTest::newRow("nesting within the limit") << QByteArray(200, '[') + QByteArray(200, ']')
                                              << QByteArray(200, '[') + QByteArray(200, ']');
}

// The second comparison checks that the written form is stable: salida is itself valid input and
// comes out unchanged. QVERIFY leaves the slot on failure, so valor is dereferenced only when
// parsing succeeded.
void TestJson::ida_y_vuelta() {
    QFETCH(QByteArray, entrada);
    QFETCH(QByteArray, salida);
    const auto valor = Json::leer(entrada);
    QVERIFY(valor);
    QCOMPARE(valor->escribir(), salida);
    QCOMPARE(Json::leer(salida)->escribir(), salida);
}

void TestJson::invalido_data() {
    QTest::addColumn<QByteArray>("entrada");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("only spaces") << QByteArray("  \n");
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf{}");
    QTest::newRow("trailing comma in object") << QByteArray(R"({"a": 1,})");
    QTest::newRow("trailing comma in array") << QByteArray("[1,]");
    QTest::newRow("missing comma") << QByteArray("[1 2]");
    QTest::newRow("single quotes") << QByteArray("{'a': 1}");
    QTest::newRow("unquoted key") << QByteArray("{a: 1}");
    QTest::newRow("comment") << QByteArray("{} // x");
    QTest::newRow("two documents") << QByteArray("{} {}");
    QTest::newRow("leading zero") << QByteArray("[01]");
    QTest::newRow("plus sign") << QByteArray("[+1]");
    QTest::newRow("bare dot") << QByteArray("[1.]");
    QTest::newRow("leading dot") << QByteArray("[.5]");
    QTest::newRow("empty exponent") << QByteArray("[1e]");
    QTest::newRow("hex number") << QByteArray("[0x10]");
    QTest::newRow("lower-case nan") << QByteArray("[nan]");
    QTest::newRow("-NaN") << QByteArray("[-NaN]");
    QTest::newRow("+Infinity") << QByteArray("[+Infinity]");
    QTest::newRow("truncated word") << QByteArray("[tru]");
    QTest::newRow("capital True") << QByteArray("[True]");
    QTest::newRow("unterminated string") << QByteArray(R"(["abc)");
    QTest::newRow("unterminated object") << QByteArray(R"({"a": 1)");
    QTest::newRow("raw control in string") << QByteArray("[\"a\tb\"]");
    QTest::newRow("raw newline in string") << QByteArray("[\"a\nb\"]");
    QTest::newRow("unknown escape") << QByteArray(R"(["\x41"])");
    QTest::newRow("short \\u escape") << QByteArray(R"(["\u12"])");
    QTest::newRow("bad hex digit") << QByteArray(R"(["\u12g4"])");
    QTest::newRow("invalid UTF-8 byte") << QByteArray("[\"\xff\"]");
    QTest::newRow("lone continuation byte") << QByteArray("[\"\x80\"]");
    QTest::newRow("truncated sequence") << QByteArray("[\"\xc3\"]");
    // 0xC0 0xAF would decode to 0x2F, a slash that must be written in one byte; the next row hides
    // the same value in three.
    QTest::newRow("overlong slash") << QByteArray("[\"\xc0\xaf\"]");
    QTest::newRow("overlong three bytes") << QByteArray("[\"\xe0\x80\xaf\"]");
    QTest::newRow("UTF-8 encoded surrogate") << QByteArray("[\"\xed\xa0\x80\"]");
    QTest::newRow("above U+10FFFF") << QByteArray("[\"\xf4\x90\x80\x80\"]");
    QTest::newRow("non-ASCII outside strings") << QByteArray("[1]\xc2\xa0");
    // The length is given because QByteArray would otherwise stop at the NUL and hold {}, which is
    // valid.
    QTest::newRow("NUL after document") << QByteArray("{}\0", 3);
    QTest::newRow("nesting beyond the limit") << QByteArray(300, '[') + QByteArray(300, ']');
}

void TestJson::invalido() {
    QFETCH(QByteArray, entrada);
    QVERIFY(!Json::leer(entrada));
}

void TestJson::anidamiento_profundo() {
    // Must be refused, not overflow the stack.
    QVERIFY(!Json::leer(QByteArray(100000, '[')));
    // Balanced brackets leave depth as the only reason to refuse; the objects below test the same
    // guard through member values.
    QVERIFY(!Json::leer(QByteArray(100000, '[') + QByteArray(100000, ']')));
    QByteArray objetos;
    for (int i = 0; i < 100000; ++i)
        objetos += "{\"a\":";
    QVERIFY(!Json::leer(objetos));
}

void TestJson::cadenas_decodificadas_data() {
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<QString>("valor");
    QTest::newRow("UTF-8") << QByteArray("\"C:/M\xc3\xbasica/logo.png\"")
                           << QStringLiteral("C:/M\u00fasica/logo.png");
    QTest::newRow("escaped") << QByteArray(R"("C:\\M\u00fasica\/logo.png")")
                             << QStringLiteral("C:\\M\u00fasica/logo.png");
    QTest::newRow("four-byte UTF-8")
        << QByteArray("\"\xf0\x9f\x8e\xa7\"") << QString::fromUtf8("\xf0\x9f\x8e\xa7");
    QTest::newRow("lone surrogate") << QByteArray(R"("\ud800")") << QString(QChar(0xd800));
}

void TestJson::cadenas_decodificadas() {
    QFETCH(QByteArray, entrada);
    QFETCH(QString, valor);
    const auto j = Json::leer(entrada);
    QVERIFY(j && j->es_cadena());
    QCOMPARE(j->texto(), valor);
    // Building from the QString and re-reading the written text must give the same bytes, so the
    // constructor's strings are escaped as parsed ones are.
    QCOMPARE(Json(valor).escribir(), Json::leer(j->escribir())->escribir());
}

// entero accepts by value, not by spelling: 150.0 and 1e3 are whole and fit an int, while
// 3000000000 exceeds 2147483647. Where es_entero is false, valor goes uncompared.
void TestJson::entero_data() {
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<bool>("es_entero");
    QTest::addColumn<int>("valor");
    QTest::newRow("plain") << QByteArray("150") << true << 150;
    QTest::newRow("negative") << QByteArray("-40") << true << -40;
    QTest::newRow("whole with fraction") << QByteArray("150.0") << true << 150;
    QTest::newRow("exponent") << QByteArray("1e3") << true << 1000;
    QTest::newRow("fraction") << QByteArray("150.5") << false << 0;
    QTest::newRow("too large") << QByteArray("3000000000") << false << 0;
    QTest::newRow("NaN") << QByteArray("NaN") << false << 0;
    QTest::newRow("Infinity") << QByteArray("-Infinity") << false << 0;
    QTest::newRow("string") << QByteArray("\"150\"") << false << 0;
    QTest::newRow("boolean") << QByteArray("true") << false << 0;
}

void TestJson::entero() {
    QFETCH(QByteArray, entrada);
    QFETCH(bool, es_entero);
    QFETCH(int, valor);
    const auto n = Json::leer(entrada)->entero();
    QCOMPARE(n.has_value(), es_entero);
    if (es_entero)
        QCOMPARE(*n, valor);
}

void TestJson::clave_repetida() {
    auto j = Json::leer(R"({"a": 1, "b": 2, "a": {"x": 3}, "a": 4})");
    QVERIFY(j);
    // The last value wins but the key keeps its first place: a goes 1, {"x": 3}, 4 and stays
    // before b.
    QCOMPARE(j->escribir(), QByteArray(R"({"a": 4, "b": 2})"));
    (*j)["c"] = "nuevo";
    (*j)["a"] = Json();
    // Assigning to a missing key appends it, and assigning Json() stores null rather than removing
    // the member.
    QCOMPARE(j->escribir(), QByteArray(R"({"a": null, "b": 2, "c": "nuevo"})"));
}

// No application object is created, so tests here cannot rely on an event loop. The moc include
// below is needed because the Q_OBJECT class is defined in a .cpp.
QTEST_APPLESS_MAIN(TestJson)
#include "test_json.moc"
