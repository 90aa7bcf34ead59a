#include "SettingsStore.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "MainModel.h"
#include "link/LOL_JSON.h"
#include "link/config/ConfigFile.h"

namespace {

using LOL_JSON::LogQuietly;

}  // namespace

SettingsStore::SettingsStore(MainModel& model) : model_(model) {}

void SettingsStore::Load() {
    MainModel& m = model_;
    lol::RemoveStaleTempFiles();
    using State = lol::ConfigFileRead::State;
    lol::ConfigFileRead file = lol::LoadConfigFile();
    std::optional<Config> read = std::move(file.config);
    // The exit write may replace the file only when what it holds is known
    // to be safe: read, absent, or kept whole beside it.
    bool mayReplace = false;
    switch (file.state) {
        case State::Missing:
        case State::Read:
            mayReplace = true;
            break;
        case State::Invalid: {
            // The exit write replaces the file; what the user had stays
            // beside it instead of being lost.
            std::string error;
            mayReplace = lol::BackupConfigText(file.text, error);
            LogQuietly(mayReplace ? "设置文件无法读取,已备份为Config.json.bad:InitConfig"
                                  : "设置文件无法读取,备份失败:InitConfig:" + error);
            break;
        }
        case State::Unreadable:
            LogQuietly("设置文件无法打开,退出时不会改写:InitConfig:" + file.error);
            break;
        case State::NotAFile:
            LogQuietly("设置文件不是普通文件,已忽略,退出时不会改写:InitConfig");
            break;
    }
    if (read) {
        MainModel::setConfig(std::make_shared<const Config>(*read));
        m.setIsDrawSOLO(read->IsDrawSOLO);
        m.setIsReadyCheck(read->IsReadyCheck);
        m.setIsChampSelect(read->IsChampSelect);
        m.setIsDrawBackground(read->IsDrawBackground);
        m.setIsSendHorse(read->IsSendHorse);
        MainModel::setPlayerInfo(
            read->PlayerInfo ? std::make_shared<const PlayerTable>(*read->PlayerInfo) : nullptr);
        // The file's champion is not restored: the table's first one is.
        QList<HeroInfo> heroes = m.ItemsClone();
        if (!heroes.isEmpty()) {
            MainModel::setSelect(std::make_shared<const HeroInfo>(heroes.front()));
            m.SetHeadImg(QString::fromStdString(heroes.front().squarePortraitPath.value_or("")));
        }
    } else {
        MainModel::setConfig(std::make_shared<const Config>());
    }
    if (!MainModel::PlayerInfo()) MainModel::setPlayerInfo(std::make_shared<const PlayerTable>());
    loaded_ = mayReplace;
}

void SettingsStore::Save() {
    MainModel& m = model_;
    if (!loaded_) {
        // Before the start-up load has read the file the model holds only
        // defaults; a file that could not be read safely stays as it is.
        LogQuietly("设置未载入或设置文件不可改写,保留原文件:SaveConfig");
        return;
    }
    auto current = MainModel::config();
    Config out = current ? *current : Config{};
    out.IsDrawBackground = m.IsDrawBackground();
    out.IsChampSelect = m.IsChampSelect();
    out.IsReadyCheck = m.IsReadyCheck();
    out.IsDrawSOLO = m.IsDrawSOLO();
    out.IsSendHorse = m.IsSendHorse();
    auto select = MainModel::Select();
    out.Select = select ? std::optional<HeroInfo>(*select) : std::nullopt;
    auto players = MainModel::PlayerInfo();
    out.PlayerInfo = players ? std::optional<PlayerTable>(*players) : std::nullopt;
    MainModel::setConfig(std::make_shared<const Config>(out));
    std::string error;
    if (!lol::WriteConfigFile(out, lol::ConfigFileName, error))
        LogQuietly("设置文件写入失败:SaveConfig:" + error);
}
