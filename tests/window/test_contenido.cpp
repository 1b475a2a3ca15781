/*
 * Tests what a cover shows, its banner or its logo, and how that content reaches the screen and
 * the settings file. Each test builds an Entorno, a program over a scratch settings file with the
 * dialogs replaced, then acts on its covers and reads them back through vista(). Existing logo
 * files named in the settings are decoded after start-up, so those tests run the event loop until
 * the image arrives, while a logo chosen through insertar_logo is there when the call returns.
 * Scaling waits for painting, which the tests force with grab().
 */
#include "entorno.h"

#include "image/logos_compartidos.h"
#include "platform/ventana_nativa.h"
#include "texts/textos.h"

#include <QDir>
#include <QImageWriter>
#include <QScopeGuard>
#include <QWidget>

namespace {

// A dialog opens above its cover: owned by the cover, or where a cover must own no dialog
// (Windows) by a hidden window that the cover owns, placed over it.
bool sobre_la_tapa(QWidget* padre, QWidget* tapa) {
    // The program itself tells which rule holds. In the second one the owner must be a separate
    // hidden window whose parent is the cover and whose geometry matches it, so a dialog centred
    // on its owner lands over the cover.
    if (!dialogos_con_dueno_oculto())
        return padre == tapa;
    return padre && padre != tapa && padre->isWindow() && padre->parentWidget() == tapa &&
           !padre->isVisible() && padre->geometry() == tapa->geometry();
}

// Returns the element with that label, or null when there is none or more than one; a test for
// non-null thus also rules out a duplicate. Look the element up again after a redraw instead of
// keeping the pointer.
const ElementoLienzo* elemento(VentanaTapadora* v, const QString& etiqueta) {
    const ElementoLienzo* hallado = nullptr;
    int n = 0;
    for (const ElementoLienzo& e : vista(v).canvas->elementos())
        if (e.etiqueta == etiqueta)
            hallado = &e, ++n;
    return n == 1 ? hallado : nullptr;
}

// The canvas follows the window's size through events, so the wait makes sure that the content was
// laid out for the new size before a test reads it.
void redimensionar(VentanaTapadora* v, QSize tamano) {
    vista(v).win->resize(tamano);
    QTRY_COMPARE(vista(v).canvas->size(), tamano);
}

// Both covers with the logo at `ruta1` and `ruta2`, in English.
QByteArray con_logos(const QString& ruta1, const QString& ruta2) {
    // Both paths are filled in by one call, so a path that happened to contain a place marker is
    // not expanded again. They go into the JSON without escaping and must therefore use '/' as
    // separator.
    return QStringLiteral(R"({"v1": {"logo": "%1"}, "v2": {"logo": "%2"}, "idioma": "en"})")
        .arg(ruta1, ruta2)
        .toUtf8();
}

// Writes an opaque image in the format its suffix names and returns the full path. An existing
// file of that name is overwritten, which archivo_cambiado_se_lee_de_nuevo relies on.
QString guardar_imagen(const QTemporaryDir& dir, const QString& nombre, QSize tamano) {
    QImage img(tamano, QImage::Format_RGBA8888);
    img.fill(QColor(200, 30, 30, 255));
    const QString ruta = dir.filePath(nombre);
    img.save(ruta);
    return ruta;
}

} // namespace

// Each test has its own Entorno, but logos_en_memoria counts for the whole process. The exact
// counts checked here hold only if earlier tests released their images, which happens when their
// covers are destroyed.
class TestContenido : public QObject {
    Q_OBJECT
private slots:
    void es_y_en_tienen_las_mismas_claves();
    void t_sigue_al_idioma_data();
    void t_sigue_al_idioma();
    void tamano_de_letra_data();
    void tamano_de_letra();
    void cartel_cabe_data();
    void cartel_cabe();
    void color_del_texto_data();
    void color_del_texto();
    void ajuste_del_logo_data();
    void ajuste_del_logo();
    void logo_se_escala_al_pintar();
    void insertar_logo_data();
    void insertar_logo();
    void archivo_que_no_es_imagen();
    void dialogo_cancelado();
    void quitar_logo();
    void logo_guardado_que_ya_no_existe();
    void logo_guardado_que_no_se_decodifica();
    void logo_guardado_llega_con_las_tapas_ya_arriba();
    void logo_compartido_data();
    void logo_compartido();
    void archivo_cambiado_se_lee_de_nuevo();
    void logo_escalado_compartido();
    void logo_guardado_que_llega_tarde_data();
    void logo_guardado_que_llega_tarde();
    void un_aviso_por_archivo_roto_data();
    void un_aviso_por_archivo_roto();
    void logo_relativo_data();
    void logo_relativo();
    void logo_elegido_en_el_programa_data();
    void logo_elegido_en_el_programa();
};

// A text present in one language alone would make the lists differ. They are sorted so that the
// order in which the keys come does not matter.
void TestContenido::es_y_en_tienen_las_mismas_claves() {
    auto es = TEXTOS["es"].keys(), en = TEXTOS["en"].keys();
    std::sort(es.begin(), es.end());
    std::sort(en.begin(), en.end());
    QCOMPARE(es, en);
}

void TestContenido::t_sigue_al_idioma_data() {
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QString>("cartel");
    QTest::newRow("es") << "es"
                        << "Tapa los BPM";
    QTest::newRow("en") << "en"
                        << "Cover the BPM";
    QTest::newRow("unknown code uses Spanish") << "fr"
                                               << "Tapa los BPM";
}

void TestContenido::t_sigue_al_idioma() {
    QFETCH(QString, idioma);
    QFETCH(QString, cartel);
    Entorno e;
    // Sets the variable directly instead of going through the menu. t() must follow it at once,
    // while the banner is compared after an explicit refresh.
    e.programa->idioma_var.set_valor(idioma);
    QCOMPARE(e.v1()->t("texto_cartel"), cartel);
    e.v1()->actualizar_contenido();
    QCOMPARE(elemento(e.v1(), "cartel")->texto, cartel);
}

// The size is a fifth of the smaller side: 40 / 5 = 8 and 100 / 5 = 20. These windows are wide
// enough for the text not to reduce it further.
void TestContenido::tamano_de_letra_data() {
    QTest::addColumn<QSize>("tamano");
    QTest::addColumn<int>("puntos");
    QTest::newRow("150 x 40") << QSize(150, 40) << 8;
    QTest::newRow("300 x 100") << QSize(300, 100) << 20;
    QTest::newRow("1000 x 100 uses the smaller side") << QSize(1000, 100) << 20;
}

void TestContenido::tamano_de_letra() {
    QFETCH(QSize, tamano);
    QFETCH(int, puntos);
    Entorno e;
    redimensionar(e.v1(), tamano);
    const ElementoLienzo* cartel = elemento(e.v1(), "cartel");
    QVERIFY(cartel);
    QCOMPARE(cartel->fuente.pointSize(), puntos);
    QVERIFY(cartel->fuente.bold());
    QCOMPARE(cartel->fuente.family(), "Segoe UI");
    QCOMPARE(cartel->centro, QPoint(tamano.width() / 2, tamano.height() / 2));
    // Banner and logo exclude each other, so a cover without a logo must have no such element.
    QVERIFY(!elemento(e.v1(), "logo"));
}

// The shapes are chosen so that the height limits the letters in some and the width in others, and
// both languages are run because their texts differ in length.
void TestContenido::cartel_cabe_data() {
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QSize>("tamano");
    for (const char* idioma : {"es", "en"}) {
        for (const QSize tamano : {QSize(300, 200), QSize(1000, 60), QSize(100, 600),
                                   QSize(60, 100), QSize(20, 15), QSize(150, 40)})
            QTest::addRow("%s %dx%d", idioma, tamano.width(), tamano.height()) << idioma << tamano;
    }
}

// The letters are as large as the smaller side allows, and smaller only as far as the text needs
// to fit the width with a few pixels free at each side.
void TestContenido::cartel_cabe() {
    QFETCH(QString, idioma);
    QFETCH(QSize, tamano);
    Entorno e;
    e.programa->idioma_var.set_valor(idioma);
    redimensionar(e.v1(), tamano);
    const ElementoLienzo* cartel = elemento(e.v1(), "cartel");
    QVERIFY(cartel);
    // The largest size allowed: 150 x 40 gives 8, while 20 x 15 gives 3, which is raised to 7.
    const int tope = std::max(7, std::min(tamano.width(), tamano.height()) / 5);
    // Measures the banner at any point size with the canvas's own metrics. It takes the larger of
    // the advance and the ink box, as letters can reach beyond their advance.
    const auto ancho = [&](int puntos) {
        QFont f = cartel->fuente;
        f.setPointSize(puntos);
        const QFontMetrics m(f, vista(e.v1()).canvas);
        return std::max(m.horizontalAdvance(cartel->texto), m.boundingRect(cartel->texto).width());
    };
    const int puntos = cartel->fuente.pointSize();
    QVERIFY(puntos >= 1 && puntos <= tope);
    // At 1 point there is nothing smaller to choose, so the text is then allowed to be wider than
    // the space.
    if (puntos > 1)
        QVERIFY2(ancho(puntos) <= tamano.width() - 8, qPrintable(QString::number(ancho(puntos))));
    // Below the limit, one point more must not fit. Together with the check above, this proves
    // that the chosen size is the largest possible.
    if (puntos < tope)
        QVERIFY(ancho(puntos + 1) > tamano.width() - 8);

    // On screen: text pixels, none in the outer columns.
    const QImage pantalla = vista(e.v1()).win->grab().toImage();
    // The cover has its default black background, so any pixel of another colour is text. The two
    // outermost columns on each side must have none.
    int en_bordes = 0, en_total = 0;
    for (int y = 0; y < pantalla.height(); ++y)
        for (int x = 0; x < pantalla.width(); ++x)
            if (pantalla.pixelColor(x, y) != QColor(Qt::black)) {
                ++en_total;
                en_bordes += x < 2 || x >= pantalla.width() - 2;
            }
    QCOMPARE(en_bordes, 0);
    QVERIFY(en_total > 0);
}

// `mostrado` is the opaque colour that ends up on the canvas, and `texto` is black or white
// depending on how bright that colour is.
void TestContenido::color_del_texto_data() {
    QTest::addColumn<QString>("fondo");
    QTest::addColumn<QColor>("mostrado");
    QTest::addColumn<QColor>("texto");
    QTest::newRow("black") << "black" << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("white") << "white" << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("#000000") << "#000000" << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("Black") << "Black" << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("navy") << "navy" << QColor(0, 0, 128) << QColor(Qt::white);
    QTest::newRow("dark grey") << "#404040" << QColor(64, 64, 64) << QColor(Qt::white);
    QTest::newRow("yellow") << "yellow" << QColor(Qt::yellow) << QColor(Qt::black);
    QTest::newRow("light grey") << "#c0c0c0" << QColor(192, 192, 192) << QColor(Qt::black);
    // Pairs of the same HSL lightness that need different text: no lightness threshold gets
    // both of a pair right, luminance does.
    QTest::newRow("blue") << "blue" << QColor(0, 0, 255) << QColor(Qt::white);
    QTest::newRow("#00ff00") << "#00ff00" << QColor(0, 255, 0) << QColor(Qt::black);
    QTest::newRow("purple") << "purple" << QColor(128, 0, 128) << QColor(Qt::white);
    QTest::newRow("olive") << "olive" << QColor(128, 128, 0) << QColor(Qt::black);
    // Transparency is blended over black before the text colour is chosen, so full transparency
    // counts as black and calls for white letters.
    QTest::newRow("transparent shows as black")
        << "transparent" << QColor(Qt::black) << QColor(Qt::white);
    // The alpha 0x80 is 128 of 255, so white over black becomes 128 in each channel, which is
    // light enough for black letters.
    QTest::newRow("half-transparent white over black")
        << "#80ffffff" << QColor(128, 128, 128) << QColor(Qt::black);
    QTest::newRow("unknown name shows as black")
        << "nocolor" << QColor(Qt::black) << QColor(Qt::white);
}

void TestContenido::color_del_texto() {
    QFETCH(QString, fondo);
    QFETCH(QColor, mostrado);
    QFETCH(QColor, texto);
    Entorno e;
    e.programa->color_var.set_valor(fondo);
    e.v1()->aplicar_color();
    QCOMPARE(elemento(e.v1(), "cartel")->color, texto);
    QCOMPARE(vista(e.v1()).canvas->palette().color(QPalette::Window), mostrado);
    // Some text pixels of the banner are in the text colour.
    const QImage pantalla = vista(e.v1()).win->grab().toImage();
    // Scans the middle row of the 40 pixel high cover. One exact match is enough, because smoothed
    // letter edges blend with the background and have other colours.
    bool hay_texto = false;
    for (int x = 0; x < pantalla.width() && !hay_texto; ++x)
        hay_texto = pantalla.pixelColor(x, 20) == texto;
    QVERIFY(hay_texto);
}

// The scale is the smaller of the two side ratios, so the logo fits whole and keeps its
// proportions: for 300 x 100 in 150 x 40 it is min(0.5, 0.4) = 0.4, giving 120 x 40.
void TestContenido::ajuste_del_logo_data() {
    QTest::addColumn<QSize>("logo");
    QTest::addColumn<QSize>("ventana");
    QTest::addColumn<QSize>("dibujado");
    QTest::addColumn<QPoint>("centro");
    QTest::newRow("300x100 in 150x40")
        << QSize(300, 100) << QSize(150, 40) << QSize(120, 40) << QPoint(75, 20);
    // The scale is 41 / 100. As a double that lies slightly under 0.41, so 300 times it falls just
    // short of 123 and is cut to 122; rounding would give another width.
    QTest::newRow("300x100 in 151x41 truncates")
        << QSize(300, 100) << QSize(151, 41) << QSize(122, 41) << QPoint(75, 20);
    QTest::newRow("10x10 enlarged")
        << QSize(10, 10) << QSize(150, 40) << QSize(40, 40) << QPoint(75, 20);
    // The scale is 150 / 1000 = 0.15, and 10 x 0.15 = 1.5 is cut to 1.
    QTest::newRow("1000x10 at least 1 high")
        << QSize(1000, 10) << QSize(150, 40) << QSize(150, 1) << QPoint(75, 20);
    QTest::newRow("tall logo") << QSize(10, 400) << QSize(150, 40) << QSize(1, 40)
                               << QPoint(75, 20);
}

void TestContenido::ajuste_del_logo() {
    QFETCH(QSize, logo);
    QFETCH(QSize, ventana);
    QFETCH(QSize, dibujado);
    QFETCH(QPoint, centro);
    Entorno e;
    // The replaced file dialog returns this path, so insertar_logo runs through as if the user had
    // picked the file.
    e.respuesta_dialogo = guardar_imagen(e.dir, "logo.png", logo);
    e.v1()->insertar_logo();
    redimensionar(e.v1(), ventana);
    const ElementoLienzo* item = elemento(e.v1(), "logo");
    QVERIFY(item);
    QCOMPARE(item->tamano, dibujado);
    QCOMPARE(item->centro, centro);
    QVERIFY(!elemento(e.v1(), "cartel"));
    // The element already has its size, but the scaled pixmap is made when the cover is painted;
    // without this grab the next line would have nothing to measure.
    vista(e.v1()).win->grab();
    QCOMPARE(vista(e.v1()).logo_tk.size(), dibujado);
}

// Scaling is put off until painting, so a resize by dragging costs one resampling per frame and
// not one per size change. Starting from the original each time keeps the losses from adding up.
void TestContenido::logo_se_escala_al_pintar() {
    Entorno e;
    e.respuesta_dialogo = guardar_imagen(e.dir, "logo.png", {400, 100});
    e.v1()->insertar_logo();
    // A copy to compare with at the end; the comparison looks at the pixels, so it would notice a
    // changed original.
    const QImage original = *vista(e.v1()).logo_original;
    vista(e.v1()).win->grab();
    // A burst of size changes before the next frame resamples nothing yet, and always from the
    // original.
    for (const int w : {160, 200, 240}) {
        redimensionar(e.v1(), {w, 40});
        // A null image means that the element was laid out for the new size but has no scaled
        // pixels yet.
        QVERIFY(elemento(e.v1(), "logo")->imagen.isNull());
    }
    vista(e.v1()).win->grab();
    // The last size was 240 x 40, where the scale is min(0.6, 0.4) = 0.4, and 400 x 100 becomes
    // 160 x 40.
    QCOMPARE(vista(e.v1()).logo_tk.size(), QSize(160, 40));
    QCOMPARE(*vista(e.v1()).logo_original, original);
    // A redraw at the same size (colour, language) reuses the scaled image.
    e.v1()->aplicar_color();
    // Equal cache keys mean the very same pixmap. It is attached to the new element without
    // another paint because the size has not changed.
    QCOMPARE(elemento(e.v1(), "logo")->imagen.cacheKey(), vista(e.v1()).logo_tk.cacheKey());
}

void TestContenido::insertar_logo_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QByteArray>("formato");
    QTest::newRow("PNG") << "logo.png" << QByteArray("png");
    QTest::newRow("JPEG") << "logo.jpg" << QByteArray("jpeg");
    QTest::newRow("BMP") << "logo.bmp" << QByteArray("bmp");
    // The name is written as UTF-8 bytes, so the test does not depend on the encoding the compiler
    // assumes for the source.
    QTest::newRow("non-ASCII path")
        << QString::fromUtf8("m\xc3\xbasica \xf0\x9f\x8e\xa7.png") << QByteArray("png");
}

void TestContenido::insertar_logo() {
    QFETCH(QString, nombre);
    QFETCH(QByteArray, formato);
    Entorno e(R"({"idioma": "en"})");
    QImage img(QSize(30, 10), QImage::Format_RGB32);
    img.fill(Qt::red);
    e.respuesta_dialogo = e.dir.filePath(nombre);
    // The format is given explicitly, and the result is checked so that a missing image plugin
    // fails here and not later as a load error.
    QVERIFY(QImageWriter(e.respuesta_dialogo, formato).write(img));

    e.v2()->insertar_logo();
    QCOMPARE(e.dialogos.size(), size_t(1));
    QVERIFY(sobre_la_tapa(e.dialogos[0].padre, vista(e.v2()).win));
    QCOMPARE(e.dialogos[0].titulo, "Choose an image for the logo");
    // The record type is shared with the error boxes; for a file dialog its `mensaje` field holds
    // the filter list.
    QCOMPARE(e.dialogos[0].mensaje, "Images (*.bmp *.jpg *.jpeg *.png);;All files (*.*)");
    QVERIFY(e.errores.empty());
    QVERIFY(vista(e.v2()).logo_original);
    QCOMPARE(vista(e.v2()).logo_original->size(), QSize(30, 10));
    // Opaque, so kept in 24 bits.
    QCOMPARE(vista(e.v2()).logo_original->format(), QImage::Format_RGB888);
    QVERIFY(elemento(e.v2(), "logo"));
    QVERIFY(!vista(e.v1()).logo_original);
    // The file read back must equal the configuration in memory, so the choice was saved at once
    // and completely.
    QCOMPARE(cargar_config(e.ruta), e.programa->config);
    QCOMPARE(DatosVentana(e.programa->config, "v2").logo(), e.respuesta_dialogo);
}

// A file that cannot be read as an image must change nothing but show one error. A good logo is
// set first so that there is something to lose.
void TestContenido::archivo_que_no_es_imagen() {
    Entorno e;
    e.respuesta_dialogo = guardar_imagen(e.dir, "bueno.png", {20, 20});
    e.v1()->insertar_logo();
    const QByteArray guardado = e.archivo();

    e.respuesta_dialogo = e.dir.filePath("notas.txt");
    QFile f(e.respuesta_dialogo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no soy una imagen\n");
    // Closed before use, since the text may still sit in the buffer and the reader would find an
    // empty file.
    f.close();
    e.v1()->insertar_logo();
    QCOMPARE(e.errores.size(), size_t(1));
    QVERIFY(sobre_la_tapa(e.errores[0].padre, vista(e.v1()).win));
    QCOMPARE(e.errores[0].titulo, "Error al cargar la imagen");
    // The file's name, then the reader's reason.
    const QStringList lineas = e.errores[0].mensaje.split(u'\n');
    // The message has two lines. The first is the bare file name without its folder; the second
    // comes from the image reader, so its wording is not compared.
    QCOMPARE(lineas.size(), 2);
    QCOMPARE(lineas[0], "notas.txt");
    QVERIFY(!lineas[1].isEmpty());
    // The previous logo stays, shown, and the file is not touched.
    QCOMPARE(vista(e.v1()).logo_original->size(), QSize(20, 20));
    QVERIFY(elemento(e.v1(), "logo"));
    QCOMPARE(e.archivo(), guardado);
}

// The dialog's answer is left as a null string, which stands for a cancelled dialog. The settings
// file must not even be created.
void TestContenido::dialogo_cancelado() {
    Entorno e;
    e.v1()->insertar_logo();
    QCOMPARE(e.dialogos.size(), size_t(1));
    QVERIFY(e.errores.empty());
    QVERIFY(!vista(e.v1()).logo_original);
    QVERIFY(!e.hay_archivo());
}

void TestContenido::quitar_logo() {
    Entorno e;
    e.v1()->quitar_logo(); // none to remove: still saved
    // The file must match the defaults exactly, so removing a logo leaves no trace of it in the
    // record; the same comparison at the end covers the case where there was one.
    QCOMPARE(e.archivo(), config_por_defecto().escribir());

    e.respuesta_dialogo = guardar_imagen(e.dir, "logo.png", {20, 20});
    e.v1()->insertar_logo();
    QVERIFY(e.archivo().contains("logo.png"));
    e.v1()->quitar_logo();
    QVERIFY(!vista(e.v1()).logo_original);
    QVERIFY(vista(e.v1()).logo_tk.isNull());
    QVERIFY(elemento(e.v1(), "cartel"));
    QVERIFY(!elemento(e.v1(), "logo"));
    QCOMPARE(e.archivo(), config_por_defecto().escribir());
}

// A missing file is settled during start-up: the banner is there at once, with no error box. The
// path stays in the record, so the logo can return if the file does.
void TestContenido::logo_guardado_que_ya_no_existe() {
    const QByteArray archivo = R"({"v1": {"logo": "/no/existe/logo.png"}})";
    Entorno e(archivo);
    QVERIFY(e.errores.empty());
    QVERIFY(!vista(e.v1()).logo_original);
    QVERIFY(elemento(e.v1(), "cartel"));
    QCOMPARE(DatosVentana(e.programa->config, "v1").logo(), "/no/existe/logo.png");
}

void TestContenido::logo_guardado_que_no_se_decodifica() {
    QTemporaryDir dir;
    const QString roto = dir.filePath("roto.png");
    QFile f(roto);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Begins like a PNG, so the format is recognised, but nothing that follows can be decoded. The
    // file exists, which is what separates this case from a missing logo.
    f.write("\x89PNG\r\n\x1a\n truncated");
    f.close();
    const QString bueno = guardar_imagen(dir, "bueno.png", {50, 10});
    const QByteArray archivo =
        QStringLiteral(R"({"v1": {"logo": "%1"}, "v2": {"logo": "%2"}})").arg(roto, bueno).toUtf8();
    Entorno e(archivo);
    // The box comes once both covers are up, the failed one with its banner.
    bool tapas_a_la_vista = false;
    // Replaces the hook after start-up, which works because the failure is reported later, from
    // the event loop. Being declared after `e`, it is undone first, and the hook that Entorno
    // installed is back before `e` goes.
    const Sustitucion error(mostrar_error, [&](QWidget* padre, const QString&, const QString&) {
        tapas_a_la_vista = vista(e.v1()).win->isVisible() && vista(e.v2()).win->isVisible() &&
                           elemento(e.v1(), "cartel");
        e.errores.push_back({padre, {}, {}});
    });
    QVERIFY(e.errores.empty());
    QTRY_COMPARE(e.errores.size(), size_t(1));
    QVERIFY(tapas_a_la_vista);
    QVERIFY(sobre_la_tapa(e.errores[0].padre, vista(e.v1()).win));
    QVERIFY(!vista(e.v1()).logo_original);
    QVERIFY(elemento(e.v1(), "cartel"));
    QCOMPARE(DatosVentana(e.programa->config, "v1").logo(), roto);
    QCOMPARE(vista(e.v2()).logo_original->size(), QSize(50, 10));
    // A failed decode must not rewrite the settings: the path of the damaged file stays as the
    // user saved it.
    QCOMPARE(e.archivo(), archivo);
}

// The covers are up in their colour before a saved logo is decoded, which happens off the event
// loop; each draws it when it comes, and both share the one image. Nothing is written.
void TestContenido::logo_guardado_llega_con_las_tapas_ya_arriba() {
    // This folder is separate from the one in Entorno because the paths must be in the settings
    // before the Entorno exists.
    QTemporaryDir dir;
    const QString ruta = guardar_imagen(dir, "logo.png", {300, 100});
    const QByteArray archivo = con_logos(ruta, ruta);
    Entorno e(archivo);
    for (VentanaTapadora* v : {e.v1(), e.v2()}) {
        QVERIFY(vista(v).win->isVisible());
        QVERIFY(!vista(v).logo_original);
        // While a saved logo is awaited the cover shows its plain colour, not the banner, which
        // would otherwise flash up and vanish.
        QVERIFY(vista(v).canvas->elementos().empty());
    }
    QTRY_VERIFY(vista(e.v2()).logo_original);
    // Only the second cover is waited for, so finding the first one ready shows that both get the
    // image in the same turn.
    QVERIFY(vista(e.v1()).logo_original);
    // The same address means the same pixel buffer. constBits is used because a plain bits() could
    // make a separate copy of shared data.
    QCOMPARE(vista(e.v1()).logo_original->constBits(), vista(e.v2()).logo_original->constBits());
    QCOMPARE(vista(e.v1()).logo_original->size(), QSize(300, 100));
    for (VentanaTapadora* v : {e.v1(), e.v2()}) {
        QVERIFY(elemento(v, "logo"));
        QVERIFY(!elemento(v, "cartel"));
    }
    QCOMPARE(logos_en_memoria(), 1);
    QVERIFY(e.errores.empty());
    QCOMPARE(e.archivo(), archivo);

    // The image goes with the last cover that shows it.
    e.v1()->quitar_logo();
    // The first removal leaves the count at 1, since the other cover still holds the image; the
    // second releases it.
    QCOMPARE(logos_en_memoria(), 1);
    e.v2()->quitar_logo();
    QCOMPARE(logos_en_memoria(), 0);
}

void TestContenido::logo_compartido_data() {
    QTest::addColumn<QString>("segunda");
    QTest::addColumn<bool>("compartido");
    QTest::newRow("the same path") << "logo.png" << true;
    // The detour through a subfolder checks that the file behind the path is compared, not its
    // spelling. The copy in the next row has equal content but is another file and so gets its own
    // image.
    QTest::newRow("another path to the same file") << "otra/../logo.png" << true;
    QTest::newRow("a copy of the file") << "copia.png" << false;
}

// One image for one file, whether it comes from the settings or from the menu, at start-up or
// once the other cover shows it.
void TestContenido::logo_compartido() {
    QFETCH(QString, segunda);
    QFETCH(bool, compartido);
    QTemporaryDir dir;
    const QString ruta = guardar_imagen(dir, "logo.png", {50, 10});
    QVERIFY(QDir(dir.path()).mkdir("otra") && QFile::copy(ruta, dir.filePath("copia.png")));
    const QString otra = dir.filePath(segunda);

    Entorno e(con_logos(ruta, otra));
    QTRY_VERIFY(vista(e.v1()).logo_original && vista(e.v2()).logo_original);
    QCOMPARE(vista(e.v1()).logo_original->constBits() == vista(e.v2()).logo_original->constBits(),
             compartido);
    QCOMPARE(logos_en_memoria(), compartido ? 1 : 2);

    // Repeats the comparison through the menu: cover 2 lets go of the image and chooses the file
    // again while cover 1 still shows its own.
    e.v2()->quitar_logo();
    e.respuesta_dialogo = otra;
    e.v2()->insertar_logo();
    QCOMPARE(vista(e.v1()).logo_original->constBits() == vista(e.v2()).logo_original->constBits(),
             compartido);
    // Sharing does not rewrite the path; the record keeps the detour as it was chosen.
    QCOMPARE(DatosVentana(e.programa->config, "v2").logo(), otra);
}

// Covers of one size with one logo draw one resampled picture; another size gets its own.
void TestContenido::logo_escalado_compartido() {
    QTemporaryDir dir;
    const QString ruta = guardar_imagen(dir, "logo.png", {300, 100});
    Entorno e(con_logos(ruta, ruta));
    QTRY_VERIFY(vista(e.v2()).logo_original);
    // Paints the cover and returns its scaled pixmap. Copies of a pixmap keep the cache key, so
    // equal keys show that two covers draw the same one.
    const auto pintado = [](VentanaTapadora* v) {
        vista(v).win->grab();
        return vista(v).logo_tk;
    };
    const QPixmap primera = pintado(e.v1());
    QCOMPARE(primera.size(), QSize(120, 40));
    QCOMPARE(pintado(e.v2()).cacheKey(), primera.cacheKey());
    redimensionar(e.v2(), {151, 41});
    QCOMPARE(pintado(e.v2()).size(), QSize(122, 41));
    // The other size used by cover 2 must not push out the pixmap that cover 1 still needs.
    QCOMPARE(pintado(e.v1()).cacheKey(), primera.cacheKey());
}

// A file written again since a cover decoded it is read anew when chosen, and the cover that
// showed it keeps what it showed.
void TestContenido::archivo_cambiado_se_lee_de_nuevo() {
    Entorno e;
    e.respuesta_dialogo = guardar_imagen(e.dir, "logo.png", {50, 10});
    e.v1()->insertar_logo();
    // Same path, but other content and another size, so an image kept under the path alone would
    // be out of date.
    guardar_imagen(e.dir, "logo.png", {60, 20});
    e.v2()->insertar_logo();
    QCOMPARE(vista(e.v1()).logo_original->size(), QSize(50, 10));
    QCOMPARE(vista(e.v2()).logo_original->size(), QSize(60, 20));
    // Both versions are in memory at once, each held by the cover that shows it.
    QCOMPARE(logos_en_memoria(), 2);
}

void TestContenido::logo_guardado_que_llega_tarde_data() {
    QTest::addColumn<QString>("antes");
    QTest::newRow("logo removed") << "remove";
    QTest::newRow("another logo chosen") << "choose";
    QTest::newRow("cover closed") << "close";
}

// Cover 1 is changed before its saved logo is decoded: the decode, which cover 2 waits for too,
// changes nothing in it when it comes.
void TestContenido::logo_guardado_que_llega_tarde() {
    QFETCH(QString, antes);
    QTemporaryDir dir;
    const QString ruta = guardar_imagen(dir, "logo.png", {300, 100});
    Entorno e(con_logos(ruta, ruta));
    // The event loop has not been run since the Entorno was built, so whichever change is made
    // here comes before the decoded image is delivered.
    if (antes == u"remove") {
        e.v1()->quitar_logo();
    } else if (antes == u"choose") {
        e.respuesta_dialogo = guardar_imagen(dir, "otro.png", {20, 20});
        e.v1()->insertar_logo();
    } else {
        e.v1()->cerrar_ventana();
    }
    // Taken after the change, so any difference later would have been written by the late arrival.
    const QByteArray archivo = e.archivo();
    QTRY_VERIFY(vista(e.v2()).logo_original);
    QCOMPARE(e.archivo(), archivo);
    // A closed cover has nothing left to inspect; it is enough that the image arrived for the
    // other one without trouble.
    if (antes == u"close")
        return;
    if (antes == u"remove") {
        QVERIFY(!vista(e.v1()).logo_original);
        QVERIFY(elemento(e.v1(), "cartel"));
        QCOMPARE(DatosVentana(e.programa->config, "v1").logo(), std::nullopt);
    } else {
        QCOMPARE(vista(e.v1()).logo_original->size(), QSize(20, 20));
        QCOMPARE(DatosVentana(e.programa->config, "v1").logo(), e.respuesta_dialogo);
    }
    // After a removal just cover 2 holds an image. After another choice each cover has its own: 20
    // x 20 for the first and 300 x 100 for the second.
    QCOMPARE(logos_en_memoria(), antes == u"remove" ? 1 : 2);
}

void TestContenido::un_aviso_por_archivo_roto_data() {
    QTest::addColumn<bool>("quitado_de_la_primera");
    QTest::newRow("over cover 1") << false;
    QTest::newRow("over cover 2, when cover 1 no longer waits") << true;
}

// Two covers that saved one damaged file: one decode, one box, both banners behind it; over the
// first cover that still wants the file.
void TestContenido::un_aviso_por_archivo_roto() {
    QFETCH(bool, quitado_de_la_primera);
    QTemporaryDir dir;
    const QString roto = dir.filePath("roto.png");
    QFile f(roto);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\x89PNG\r\n\x1a\n truncated");
    f.close();
    Entorno e(con_logos(roto, roto));
    // Done before the event loop runs, so cover 1 no longer waits for the file when the decode
    // fails, and the box must move to cover 2.
    if (quitado_de_la_primera)
        e.v1()->quitar_logo();
    bool carteles = false;
    const Sustitucion error(mostrar_error, [&](QWidget* padre, const QString&, const QString& m) {
        // Looked at inside the hook, at the moment the box would open, because a real box would
        // block there with the covers in view behind it.
        carteles = elemento(e.v1(), "cartel") && elemento(e.v2(), "cartel");
        e.errores.push_back({padre, {}, m});
    });
    QTRY_COMPARE(e.errores.size(), size_t(1));
    QVERIFY(carteles);
    QVERIFY(e.errores[0].mensaje.startsWith("roto.png\n"));
    QVERIFY(sobre_la_tapa(e.errores[0].padre, vista(quitado_de_la_primera ? e.v2() : e.v1()).win));
    // Keeps the event loop running a little longer, so that a second box arriving late would still
    // be counted.
    QTest::qWait(100);
    QCOMPARE(e.errores.size(), size_t(1));
}

void TestContenido::logo_relativo_data() {
    QTest::addColumn<bool>("junto_al_programa");
    QTest::newRow("relative to the program's folder is loaded") << true;
    QTest::newRow("relative to the working folder only is not") << false;
}

// A relative logo path is taken from the executable's folder, whatever the working folder, and
// stays in the record as written.
void TestContenido::logo_relativo() {
    QFETCH(bool, junto_al_programa);
    // Beside the executable, so that a relative path reaches it also where the temporary folder
    // is on another drive (wine's C: against the build's Z:).
    QTemporaryDir imagenes(QDir(BASE_DIR()).filePath("logo_relativo_XXXXXX")), trabajo;
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow. The guard also acts when a check returns early, and it runs before `trabajo` is
    // deleted, so the folder is no longer in use by then.
    const QString anterior = QDir::currentPath();
    QVERIFY(QDir::setCurrent(trabajo.path()));
    const auto volver = qScopeGuard([&] { QDir::setCurrent(anterior); });

    QString ruta;
    if (junto_al_programa) {
        ruta = QDir(BASE_DIR()).relativeFilePath(guardar_imagen(imagenes, "logo.png", {50, 10}));
        QVERIFY(QDir::isRelativePath(ruta));
    } else {
        ruta = QStringLiteral("logo.png");
        guardar_imagen(trabajo, ruta, {50, 10});
        // A logo.png beside the executable would be found and spoil the case, so its absence is
        // checked first.
        QVERIFY(!QFileInfo::exists(QDir(BASE_DIR()).filePath(ruta)));
    }
    const QByteArray archivo = QStringLiteral(R"({"v1": {"logo": "%1"}})").arg(ruta).toUtf8();
    Entorno e(archivo);
    QVERIFY(e.errores.empty());
    QTRY_COMPARE(bool(vista(e.v1()).logo_original), junto_al_programa);
    QCOMPARE(!elemento(e.v1(), "logo"), !junto_al_programa);
    // The absolute location is used for loading alone; neither the record nor the file may show
    // it.
    QCOMPARE(DatosVentana(e.programa->config, "v1").logo(), ruta);
    QCOMPARE(e.archivo(), archivo);
}

void TestContenido::logo_elegido_en_el_programa_data() {
    // How the chosen path is written, from the program's folder; whether it is kept relative.
    QTest::addColumn<QString>("elegida");
    QTest::addColumn<bool>("relativa");
    QTest::addColumn<bool>("solo_windows");
    // In `elegida`, %1 is the test folder inside the program's folder, %2 the same in capitals, %3
    // the same with native separators and %4 the program's folder itself.
    QTest::newRow("below the program's folder") << "%1/logos/logo.png" << true << false;
    // This folder's path begins with the whole path of the program's folder, yet lies outside it.
    // A comparison by prefix has to include the separator, or the logo would wrongly become
    // relative.
    QTest::newRow("beside it, named the same and more") << "%4_otra/logo.png" << false << false;
    QTest::newRow("other case") << "%2/logos/logo.png" << true << true;
    QTest::newRow("backslashes") << "%3\\logos\\logo.png" << true << true;
}

// A logo chosen from inside the program's folder travels with it: the record keeps it relative
// to the folder, with '/', and it is found again from there.
void TestContenido::logo_elegido_en_el_programa() {
    QFETCH(QString, elegida);
    QFETCH(bool, relativa);
    QFETCH(bool, solo_windows);
#ifdef Q_OS_WIN
    constexpr bool en_windows = true;
#else
    constexpr bool en_windows = false;
#endif
    if (solo_windows && !en_windows)
        QSKIP("Windows paths: without case, with either separator");
    const QString programa = BASE_DIR();
    QTemporaryDir carpeta(programa + "/logo_elegido_XXXXXX");
    const QString raiz = carpeta.path();
    QVERIFY(QDir(raiz).mkpath("logos") && QDir().mkpath(programa + "_otra"));
    // This folder lies outside the temporary one and is not removed with it, so it gets its own
    // guard, which also runs when a check fails.
    const auto borrar_otra = qScopeGuard([&] { QDir(programa + "_otra").removeRecursively(); });
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(raiz + "/logos/logo.png") && img.save(programa + "_otra/logo.png"));

    Entorno e;
    e.respuesta_dialogo = elegida;
    e.respuesta_dialogo.replace("%1", raiz)
        .replace("%2", raiz.toUpper())
        .replace("%3", QDir::toNativeSeparators(raiz))
        .replace("%4", programa);
    e.v1()->insertar_logo();
    QVERIFY(e.errores.empty());
    QVERIFY(vista(e.v1()).logo_original);
    // The expected relative path is what follows the program's folder and its separator, hence the
    // + 1. Separators become '/', but the capitals of the chosen path are kept.
    QCOMPARE(DatosVentana(e.programa->config, "v1").logo(),
             relativa ? QDir::fromNativeSeparators(e.respuesta_dialogo).mid(programa.size() + 1)
                      : e.respuesta_dialogo);
    // The next start finds it from the program's folder.
    Entorno siguiente(e.archivo());
    // Checked without waiting: `e` is still alive and shows the same file, so its image can be
    // shared at once.
    QVERIFY(vista(siguiente.v1()).logo_original);
}

// Creates the full application object, which widgets, fonts and pixmaps need.
QTEST_MAIN(TestContenido)
#include "test_contenido.moc"
