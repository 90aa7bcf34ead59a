#include "SettingsStore.h"

#include <filesystem>
#include <system_error>

#include "MainModel.h"
#include "link/LOL_JSON.h"
#include "link/config/ConfigFile.h"

namespace {

void LogQuietly(const std::string& line) {
    try {
        LOL_JSON::Log(line);
    } catch (...) {
    }
}

}  // namespace

SettingsStore::SettingsStore(MainModel& model) : model_(model) {}

void SettingsStore::Load() {
    MainModel& m = model_;
    std::error_code ec;
    const std::filesystem::path file = lol::ConfigFileName;
    std::optional<Config> read;
    if (std::filesystem::exists(file, ec)) {
        read = lol::ReadConfigFile(file);
        if (!read) {
            // The exit write replaces the file; what the user had stays
            // beside it instead of being lost.
            std::filesystem::copy_file(file, "Config.json.bad", std::filesystem::copy_options::overwrite_existing,
                                       ec);
            LogQuietly(ec ? "设置文件无法读取,备份失败:InitConfig"
                          : "设置文件无法读取,已备份为Config.json.bad:InitConfig");
        }
    }
    if (read) {
        MainModel::setConfig(std::make_shared<const Config>(*read));
        m.setIsDrawSOLO(read->IsDrawSOLO);
        m.setIsReadyCheck(read->IsReadyCheck);
        m.setIsChampSelect(read->IsChampSelect);
        m.setIsDrawBackground(read->IsDrawBackground);
        m.setIsSendHorse(read->IsSendHorse);
        MainModel::setPlayerInfo(read->PlayerInfo ? std::make_shared<const PlayerTable>(*read->PlayerInfo) : nullptr);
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
}

void SettingsStore::Save() {
    MainModel& m = model_;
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
    if (!lol::WriteConfigFile(out)) LogQuietly("设置文件写入失败:SaveConfig");
}
