// The main window's commands, the avatar loader and the record board's
// entry points.
#include <QImage>

#include "MainModel.h"
#include "Pool.h"
#include "link/LCUAPI.h"
#include "link/LOL_HTTP.h"
#include "link/LOL_JSON.h"

namespace {

using LOL_JSON::LogQuietly;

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

void MainModel::CShooting() {
    QObject* window = WindowThis();
    CaptureOutcome shot;
    if (window && Capture()) shot = Capture()(window);
    if (!shot.written) {
        LogQuietly(shot.file.isEmpty() ? std::string("拍摄失败:CShooting")
                                       : "拍摄失败:CShooting:" + shot.file.toStdString());
        MessageBoxA(QStringLiteral("拍摄失败"));
        return;
    }
    MessageBoxA(QStringLiteral("拍摄完毕：保存在Matchs目录下"));
}

void MainModel::SupportAuthor() {
    QObject* window = WindowThis();
    if (window && Views().ShowSupport) Views().ShowSupport(window);
}

void MainModel::About() {
    QObject* window = WindowThis();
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

void MainModel::RecordQueryClick() {
    // The record board is not built yet: the query has nowhere to go.
    LogQuietly("战绩查询暂不可用:RecordQueryClick");
}

void MainModel::bind(QObject* root) {
    // The placeholder cards come with the record board; until then the
    // board is only looked up.
    if (root) root->findChild<QObject*>(QStringLiteral("ViewInfo"));
}
