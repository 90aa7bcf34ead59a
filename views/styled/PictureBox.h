// A widget drawn with a picture fill given as text, such as
// "url(res://Tolvane/images/a123654d.png) Clamp Fill". Pictures from the
// program's resources or local files are read when first drawn; web
// addresses come from PictureLoader, in the background, when first drawn.
#pragma once

#include <QImage>
#include <QWidget>

namespace Styles {

class PictureBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Fill READ Fill WRITE setFill NOTIFY FillChanged)

  public:
    enum class Stretch { None, Fill, Uniform, UniformToFill };
    enum class Shape { Rectangle, Ellipse };

    explicit PictureBox(QWidget* parent = nullptr);

    QString Fill() const { return fill_; }
    void setFill(const QString& fill);
    void setPicture(const QImage& picture);
    QImage picture() const { return picture_; }
    QString address() const { return address_; }
    Stretch stretch() const { return stretch_; }
    void setShape(Shape shape);

  signals:
    void FillChanged();
    // The picture was read or fetched (it may be null when that failed).
    void PictureLoaded();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void load();

    QString fill_;
    QString address_;
    Stretch stretch_ = Stretch::Fill;
    Shape shape_ = Shape::Rectangle;
    QImage picture_;
    bool requested_ = false;
};

}  // namespace Styles
