#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>

namespace ledra {

// The painted button of the main window's actions. Three looks (Style):
// bsNormal and bsEncarta with a raised edge (a Flat one shows it only under
// the mouse or while down; bsEncarta shows its caption bold while down),
// and bsModern with a colour fade, a rounded frame and a centred caption.
// Buttons of one parent with the same GroupIndex (not 0) are never down
// together.
//
// A button given a key text and an associated control (SetParametros)
// types the keys into that control when clicked, before its click handler
// runs.
class TkvBoton : public QAbstractButton {
    Q_OBJECT

  public:
    enum class Estilo { bsNormal, bsEncarta, bsModern };
    enum class Disposicion { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

    explicit TkvBoton(QWidget* parent = nullptr);

    Estilo Style = Estilo::bsNormal;
    Disposicion Layout = Disposicion::blGlyphLeft;
    Qt::Alignment Alignment = Qt::AlignCenter;
    bool Flat = false;
    bool Transparent = false;
    int GroupIndex = 0;
    bool AllowAllUp = false;
    QColor Color;          // invalid: the palette's button colour
    QColor ColorWhenDown;  // invalid: none
    QColor LightColor = Qt::white;
    QColor ShadowColor = Qt::black;
    QPixmap Glyph;
    int NumGlyphs = 1;  // 2: the second half of Glyph is the disabled image

    bool Down() const { return abajo_; }
    void setDown(bool d);

    void SetParametros(const QString& Titulo, bool Activo, const QString& BufferTeclas,
                       QWidget* ControlAsociado);
    void EstablecerControl(QWidget* Nuevo_Control);
    void Clear();
    QString bufferTeclas() const { return teclas_; }
    QWidget* controlAsociado() const { return control_; }

    QSize sizeHint() const override { return {100, 23}; }

  signals:
    void OnMouseEnter();
    void OnMouseExit();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void nextCheckState() override {}
    void checkStateSet() override {}

  private:
    void pulsar();
    void soltarGrupo();
    void escribirTeclas();
    QColor fondo() const;

    bool abajo_ = false;
    bool raton_ = false;
    QString teclas_;
    QPointer<QWidget> control_;
};

// The bands of the vertical fade from desde to hasta over alto pixels: 32
// colours in 31 equal steps; band i starts at i * alto / 31 and is one band
// and one pixel high, clipped to alto (so the last one, which starts at the
// bottom, is not drawn).
struct BandaDegradado {
    int y = 0;
    int alto = 0;
    QColor color;
};
std::vector<BandaDegradado> bandasDegradado(const QColor& desde, const QColor& hasta, int alto);

}  // namespace ledra
