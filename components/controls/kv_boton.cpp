/*
 * Paints and drives the owner-drawn action button. A mouse press and release set the down state
 * kept in abajo_, rather than QAbstractButton's own flag. Group logic releases siblings that share
 * a nonzero GroupIndex. A release inside the button types its key buffer into the associated
 * control and then emits clicked. Painting picks a background, draws either a two-part fade with a
 * rounded frame or a fill with a raised or sunken edge, then lays out the glyph and caption as one
 * aligned block.
 */
#include "components/controls/kv_boton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace ledra {

// With alto 62, altoBanda is 2 and band i starts at 2*i; band 31 would start at 62, so the loop
// stops there. With alto under 31, altoBanda is 0, each band is one pixel, and later bands paint
// over earlier ones at the same y.
std::vector<BandaDegradado> bandasDegradado(const QColor& desde, const QColor& hasta, int alto) {
    constexpr int kBandas = 32;
    constexpr int kPasos = kBandas - 1;
    std::vector<BandaDegradado> r;
    const int altoBanda = alto / kPasos;
    for (int i = 0; i < kBandas; ++i) {
        BandaDegradado b;
        b.y = i * alto / kPasos;
        if (b.y >= alto)
            break;
        b.alto = std::min(altoBanda + 1, alto - b.y);
        // Channels are interpolated in integers: going from 0 to 255, band 15 gets 255*15/31 =
        // 123.
        auto canal = [i](int a, int z) { return a + (z - a) * i / kPasos; };
        b.color = QColor(canal(desde.red(), hasta.red()), canal(desde.green(), hasta.green()),
                         canal(desde.blue(), hasta.blue()));
        r.push_back(b);
    }
    return r;
}

TkvBoton::TkvBoton(QWidget* parent) : QAbstractButton(parent) {
    resize(100, 23);
    setMouseTracking(true);
    // The button never takes the focus, so a click leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

QColor TkvBoton::fondo() const {
    // ColorWhenDown applies only while the button is down and only when it is set. Otherwise Color
    // is used, then the palette's button colour.
    if (abajo_ && ColorWhenDown.isValid())
        return ColorWhenDown;
    return Color.isValid() ? Color : palette().color(QPalette::Button);
}

void TkvBoton::setDown(bool d) {
    if (abajo_ == d)
        return;
    abajo_ = d;
    // Only going down releases the others in the group; going up touches none of them.
    if (d && GroupIndex != 0)
        soltarGrupo();
    update();
}

void TkvBoton::soltarGrupo() {
    if (!parentWidget())
        return;
    // Only direct children of the same parent are searched, so buttons in different containers
    // never affect each other even with the same GroupIndex. abajo_ is written directly, not
    // through setDown, so no chain of group releases starts.
    for (auto* otro : parentWidget()->findChildren<TkvBoton*>(Qt::FindDirectChildrenOnly))
        if (otro != this && otro->GroupIndex == GroupIndex && otro->abajo_) {
            otro->abajo_ = false;
            otro->update();
        }
}

void TkvBoton::pulsar() {
    // A grouped button that is already down stays down, unless AllowAllUp lets a second click lift
    // it. An ungrouped button goes down here and up again on release.
    if (GroupIndex != 0 && abajo_) {
        if (AllowAllUp)
            setDown(false);
        return;
    }
    setDown(true);
}

void TkvBoton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !isEnabled())
        return;
    pulsar();
    e->accept();
}

void TkvBoton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !isEnabled())
        return;
    // Grouped buttons stay down after release, as radio buttons do.
    if (GroupIndex == 0)
        setDown(false);
    // A release outside the button cancels the click but still lifts an ungrouped button.
    if (rect().contains(e->position().toPoint())) {
        escribirTeclas();
        emit clicked(false);
    }
    e->accept();
}

void TkvBoton::escribirTeclas() {
    if (teclas_.isEmpty() || !control_)
        return;
    control_->setFocus(Qt::OtherFocusReason);
    for (const QChar c : teclas_) {
        // Enter characters become Key_Return. Any other character uses its upper-cased code as the
        // key and the original character as the text, so 'a' is sent as key 0x41 with text "a".
        const int tecla = c == '\r' || c == '\n' ? int(Qt::Key_Return) : int(c.toUpper().unicode());
        QKeyEvent pulsada(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c));
        QKeyEvent soltada(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c));
        QApplication::sendEvent(control_, &pulsada);
        // A receiver may destroy the control while handling the press; the QPointer then reads
        // null and the remaining keys are dropped.
        if (!control_)
            return;
        QApplication::sendEvent(control_, &soltada);
    }
    // Lets the events that the typed keys posted be handled before clicked is emitted.
    QApplication::processEvents();
}

void TkvBoton::enterEvent(QEnterEvent* e) {
    raton_ = true;
    update();
    emit OnMouseEnter();
    QAbstractButton::enterEvent(e);
}

void TkvBoton::leaveEvent(QEvent* e) {
    raton_ = false;
    update();
    emit OnMouseExit();
    QAbstractButton::leaveEvent(e);
}

void TkvBoton::SetParametros(const QString& Titulo, bool Activo, const QString& BufferTeclas,
                             QWidget* ControlAsociado) {
    setText(Titulo);
    setEnabled(Activo);
    // An inactive button is also hidden.
    setVisible(Activo);
    teclas_ = BufferTeclas;
    control_ = ControlAsociado;
}

void TkvBoton::EstablecerControl(QWidget* Nuevo_Control) {
    // A null control resets the whole button through Clear.
    if (!Nuevo_Control) {
        Clear();
        return;
    }
    control_ = Nuevo_Control;
}

void TkvBoton::Clear() {
    setText(QString());
    // Clear disables the button but leaves its visibility as it was.
    setEnabled(false);
    teclas_.clear();
    control_ = nullptr;
}

void TkvBoton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Antialiasing follows Style, while the look follows estilo, which falls back to bsNormal on
    // displays of 8 bits or less.
    p.setRenderHint(QPainter::Antialiasing, Style == Estilo::bsModern);
    const Estilo estilo = depth() <= 8 ? Estilo::bsNormal : Style;
    QRect cara = rect();
    // bsEncarta shows the down state with a bold caption instead of shifting the face by a pixel.
    const bool desplazar = abajo_ && estilo != Estilo::bsEncarta;
    const QColor bg = fondo();

    if (estilo == Estilo::bsModern) {
        // The top quarter fades from light to the background and the rest fades back to light. A
        // height of 23 gives a 5-pixel upper part and 18 pixels below.
        const int cuarto = height() / 4;
        for (const auto& b : bandasDegradado(LightColor, bg, cuarto))
            p.fillRect(0, b.y, width(), b.alto, b.color);
        for (const auto& b : bandasDegradado(bg, LightColor, height() - cuarto))
            p.fillRect(0, cuarto + b.y, width(), b.alto, b.color);
        QPainterPath marco;
        // The half-pixel inset puts the one-pixel antialiased pen on pixel centres, so the frame
        // is not clipped at the edges.
        marco.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.setPen(ShadowColor);
        p.setBrush(Qt::NoBrush);
        p.drawPath(marco);
        if (abajo_) {
            p.setPen(ShadowColor);
            p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 5, 5);
        }
    } else {
        if (!Transparent)
            p.fillRect(rect(), bg);
        // A disabled button has no edge, and a Flat one shows it only while hovered or down.
        const bool borde = isEnabled() && (!Flat || raton_ || abajo_);
        if (borde) {
            // Swapping the light and shadow colours turns the raised edge into a sunken one.
            const QColor arriba = abajo_ ? ShadowColor : LightColor;
            const QColor abajoC = abajo_ ? LightColor : ShadowColor;
            p.setPen(arriba);
            p.drawLine(0, 0, width() - 1, 0);
            p.drawLine(0, 0, 0, height() - 1);
            p.setPen(abajoC);
            p.drawLine(0, height() - 1, width() - 1, height() - 1);
            p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        }
    }
    if (desplazar)
        cara.translate(1, 1);

    // Glyph and caption.
    QPixmap glifo = Glyph;
    if (!glifo.isNull() && NumGlyphs > 1) {
        // NumGlyphs splits Glyph across its width into equal frames: the first is used when
        // enabled, the second otherwise. A 32-wide glyph with 2 frames gives 16-wide images taken
        // at x 0 or 16.
        const int ancho = Glyph.width() / NumGlyphs;
        glifo = Glyph.copy(isEnabled() ? 0 : ancho, 0, ancho, Glyph.height());
    }
    QFont f = font();
    if (estilo == Estilo::bsEncarta && abajo_)
        f.setBold(true);
    p.setFont(f);
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(Qt::gray));
    const Qt::Alignment alineacion = estilo == Estilo::bsModern ? Qt::AlignCenter : Alignment;
    const QRect zona = cara.adjusted(4, 2, -4, -2);
    // There is no gap when either the glyph or the caption is missing, so a lone one is centred
    // exactly.
    const int espacio = glifo.isNull() || text().isEmpty() ? 0 : 4;
    const QSize t = p.fontMetrics().size(Qt::TextShowMnemonic, text());
    const bool vertical = Layout == Disposicion::blGlyphTop || Layout == Disposicion::blGlyphBottom;
    const QSize todo =
        vertical ? QSize(std::max(t.width(), glifo.width()), t.height() + espacio + glifo.height())
                 : QSize(t.width() + espacio + glifo.width(), std::max(t.height(), glifo.height()));
    QRect bloque =
        QStyle::alignedRect(layoutDirection(), alineacion | Qt::AlignVCenter, todo, zona);
    QRect rGlifo, rTexto;
    switch (Layout) {
        case Disposicion::blGlyphLeft:
            rGlifo = QRect(bloque.left(), bloque.center().y() - glifo.height() / 2, glifo.width(),
                           glifo.height());
            rTexto = QRect(bloque.left() + glifo.width() + espacio, bloque.top(), t.width(),
                           bloque.height());
            break;
        case Disposicion::blGlyphRight:
            rTexto = QRect(bloque.left(), bloque.top(), t.width(), bloque.height());
            rGlifo = QRect(bloque.left() + t.width() + espacio,
                           bloque.center().y() - glifo.height() / 2, glifo.width(), glifo.height());
            break;
        case Disposicion::blGlyphTop:
            rGlifo = QRect(bloque.center().x() - glifo.width() / 2, bloque.top(), glifo.width(),
                           glifo.height());
            rTexto = QRect(bloque.left(), bloque.top() + glifo.height() + espacio, bloque.width(),
                           t.height());
            break;
        case Disposicion::blGlyphBottom:
            rTexto = QRect(bloque.left(), bloque.top(), bloque.width(), t.height());
            rGlifo = QRect(bloque.center().x() - glifo.width() / 2,
                           bloque.top() + t.height() + espacio, glifo.width(), glifo.height());
            break;
    }
    if (!glifo.isNull())
        p.drawPixmap(rGlifo.topLeft(), glifo);
    // The caption is centred in its own rectangle, and an '&' is drawn as a mnemonic underline.
    p.drawText(rTexto, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

}  // namespace ledra
