#include "Unit1.h"

#include "MessageBoxes.h"
#include "Settings.h"
#include "SiteLabel.h"
#include "Unit4.h"

#include "WindowLook.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace virdal {

TForm1* Form1 = nullptr;

namespace {
std::function<bool(const QUrl&)>& UrlOpener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

constexpr int kClientWidth = 667;
constexpr int kClientHeight = 446;
}  // namespace

QLabel* MakePictureLabel(const QString& resource, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(QPixmap(resource));
  l->setScaledContents(true);
  l->setMinimumSize(1, 1);
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  return l;
}

void TForm1::SetUrlOpener(std::function<bool(const QUrl&)> opener) { UrlOpener() = std::move(opener); }

TForm1::TForm1(int splashInterval, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  Form1 = this;
  setObjectName("Form1");
  UseWindowFont(this);
  setWindowTitle(QString::fromUtf8(kApplicationTitle));
  setFixedSize(kClientWidth, kClientHeight);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  const PicturePanel picture = MakePicturePanel(this);
  Panel1 = picture.Panel1;
  Panel2 = picture.Panel2;
  ProgramIcon = picture.ProgramIcon;
  Label6 = picture.Label6;
  outer->addWidget(Panel1, 1);

  Panel3 = new QFrame(this);
  Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel3->setFixedHeight(30);
  Label1 = new SiteLabel(Panel3);
  Label1->move(40, 2);
  outer->addWidget(Panel3);
  connect(Label1, &SiteLabel::clicked, this, &TForm1::Label1Click);

  Timer1 = new QTimer(this);
  Timer1->setInterval(splashInterval);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

  FormCreate();
  Timer1->start();

  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate() {
  SplashTicks = 0;
  QApplication::setWindowIcon(QIcon(":/ICON1"));
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Label6->move(322, 296);
  Label6->raise();
}

void TForm1::Timer1Timer() {
  if (SplashTicks == 0 && Form4) Form4->show();
  ++SplashTicks;
  hide();
}

void TForm1::Label1Click() { OpenWebPage(WebPageAddress()); }

void TForm1::OpenWebPage(const QString& address) {
  const QUrl url = QUrl::fromUserInput(address);
  const bool opened = url.isValid() && (UrlOpener() ? UrlOpener()(url) : QDesktopServices::openUrl(url));
  if (!opened)
    ErrorMessage(QApplication::activeWindow(),
                 QStringLiteral("Не удалось открыть страницу «%1» в браузере. Проверьте адрес в "
                                "настройке WebPageAddress и что в системе задан браузер.")
                     .arg(address));
}

}  // namespace virdal
