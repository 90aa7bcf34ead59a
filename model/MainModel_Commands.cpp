// The main window's commands and the avatar loader.
#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QWidget>

#include "MainModel.h"
#include "Pool.h"
#include "link/LCUAPI.h"
#include "link/LOL_HTTP.h"
#include "link/LOL_JSON.h"

namespace {

void LogQuietly(const std::string& line) {
    try {
        LOL_JSON::Log(line);
    } catch (...) {
    }
}

}  // namespace

void MainModel::SwitchUI() {
    const QString name = UiSwitchName();
    if (name == QStringLiteral("功能")) {
        setUiSwitchName(QStringLiteral("对局"));
        setUiSwitchDescribe(QStringLiteral("玩家胜率,战绩,KDA"));
        setUiSwitch(true);
        Pool::Run([this] { ResolveCurrentHero(); });
    } else if (name == QStringLiteral("对局")) {
        setUiSwitchName(QStringLiteral("功能"));
        setUiSwitchDescribe(QStringLiteral("英雄胜率,出装,符文"));
        setUiSwitch(false);
    }
}

void MainModel::ResolveCurrentHero() {
    std::string id;
    try {
        id = LCUAPI::LOL_GetSelectHero();
    } catch (...) {
        return;
    }
    if (id == "0") return;
    for (const HeroInfo& hero : ItemsClone()) {
        if (hero.ID && *hero.ID == id) {
            setCurrentHero(hero);
            return;
        }
    }
}

QString MainModel::CaptureFileName(const QDateTime& localTime) {
    // The 12-hour clock without a day-half mark, as the captures have
    // always been named.
    int hour = localTime.time().hour() % 12;
    if (hour == 0) hour = 12;
    const QChar colon(0xFF1A);
    QString stem = localTime.toString(QStringLiteral("yyyy-MM-dd-")) + QStringLiteral("%1").arg(hour, 2, 10, QChar('0')) +
                   colon + localTime.toString(QStringLiteral("mm")) + colon + localTime.toString(QStringLiteral("ss"));
    QString name = QStringLiteral("Matchs/") + stem + QStringLiteral(".pdf");
    // A capture never replaces an earlier one with the same name.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QStringLiteral("Matchs/%1 (%2).pdf").arg(stem).arg(n);
    return name;
}

bool MainModel::RenderToPdf(QWidget* window, const QString& file) {
    if (!window) return false;
    QPdfWriter writer(file);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(window->width(), window->height()), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    window->render(&painter);
    return painter.end() && QFileInfo(file).size() > 0;
}

void MainModel::CShooting() {
    QWidget* window = WindowThis();
    if (!QDir().mkpath(QStringLiteral("Matchs")) || !window) {
        LogQuietly("拍摄失败:CShooting");
        MessageBoxA(QStringLiteral("拍摄失败"));
        return;
    }
    QString file = CaptureFileName(QDateTime::currentDateTime());
    if (!RenderToPdf(window, file)) {
        LogQuietly("拍摄失败:CShooting:" + file.toStdString());
        MessageBoxA(QStringLiteral("拍摄失败"));
        return;
    }
    MessageBoxA(QStringLiteral("拍摄完毕：保存在Matchs目录下"));
}

void MainModel::SupportAuthor() {
    QWidget* window = WindowThis();
    if (window && Views().ShowSupport) Views().ShowSupport(window);
}

void MainModel::About() {
    QWidget* window = WindowThis();
    if (window && Views().ShowAbout) Views().ShowAbout(window);
}

void MainModel::AutomaticBP() {}

void MainModel::SetHeadImg(const QString& path) {
    Pool::Run([this, path] { LoadSelectedHeadImage(path); });
}

void MainModel::LoadSelectedHeadImage(const QString& path) {
    LOL_HTTP::HttpResult result = LOL_HTTP::LOL_GET(path.toStdString());
    // Short answers are the client's error texts, not pictures.
    if (result.bytes.size() <= 50) return;
    QImage picture = QImage::fromData(result.bytes.data(), static_cast<int>(result.bytes.size()));
    if (!picture.isNull()) setHeadimg(picture);
}
