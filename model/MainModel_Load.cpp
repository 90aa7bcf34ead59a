// The start-up load of the embedded tables and the settings file.
#include <QFile>
#include <filesystem>
#include <system_error>

#include "MainModel.h"
#include "link/config/ConfigFile.h"
#include "link/LCUAPI.h"
#include "link/LOL_JSON.h"

namespace {

QString DefaultResolve(const QString& address) {
    static const QString scheme = QStringLiteral("res://");
    return address.startsWith(scheme) ? QStringLiteral(":/") + address.mid(scheme.size()) : address;
}

void LogQuietly(const std::string& line) {
    try {
        LOL_JSON::Log(line);
    } catch (...) {
    }
}

}  // namespace

std::optional<std::string> MainModel::ReadResourceText(const char* address) {
    QString name = QString::fromUtf8(address);
    QString path = Views().ResolveResource ? Views().ResolveResource(name) : DefaultResolve(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void MainModel::LoadLocalData() {
    auto heroText = ReadResourceText("res://Tolvane/data/hero_list.json");
    if (!heroText) return;
    auto table = LoadHeroList(*heroText);
    if (!table) return;
    auto heroes = std::make_shared<const Hero_ListRootobject>(std::move(*table));
    setHeroc(heroes);
    LCUAPI::SetChampionTable(heroes);

    std::vector<HeroInfo> infos = BuildHeroInfos(*heroes);
    setItemsClone(QList<HeroInfo>(infos.begin(), infos.end()));
    if (infos.empty()) return;
    setSelect(std::make_shared<const HeroInfo>(infos.front()));
    SetHeadImg(QString::fromStdString(infos.front().squarePortraitPath.value_or("")));

    InitConfig();

    auto runeText = ReadResourceText("res://Tolvane/data/rune_list.json");
    if (!runeText) return;
    auto runes = LoadRuneList(*runeText);
    if (!runes) return;
    setRunList(std::make_shared<const Runeobject>(std::move(*runes)));

    auto spellText = ReadResourceText("res://Tolvane/data/summonerskill_list.json");
    if (!spellText) return;
    auto spells = LoadSummonerskillList(*spellText);
    if (!spells) return;
    setSummonerskill(std::make_shared<const summonerskillRootobject>(std::move(*spells)));
}

void MainModel::InitConfig() {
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
        setConfig(std::make_shared<const Config>(*read));
        setIsDrawSOLO(read->IsDrawSOLO);
        setIsReadyCheck(read->IsReadyCheck);
        setIsChampSelect(read->IsChampSelect);
        setIsDrawBackground(read->IsDrawBackground);
        setIsSendHorse(read->IsSendHorse);
        setPlayerInfo(read->PlayerInfo ? std::make_shared<const PlayerTable>(*read->PlayerInfo) : nullptr);
        // The file's champion is not restored: the table's first one is.
        QList<HeroInfo> heroes = ItemsClone();
        if (!heroes.isEmpty()) {
            setSelect(std::make_shared<const HeroInfo>(heroes.front()));
            SetHeadImg(QString::fromStdString(heroes.front().squarePortraitPath.value_or("")));
        }
    } else {
        setConfig(std::make_shared<const Config>());
    }
    if (!PlayerInfo()) setPlayerInfo(std::make_shared<const PlayerTable>());
}

void MainModel::SaveConfig() {
    auto current = config();
    Config out = current ? *current : Config{};
    out.IsDrawBackground = IsDrawBackground();
    out.IsChampSelect = IsChampSelect();
    out.IsReadyCheck = IsReadyCheck();
    out.IsDrawSOLO = IsDrawSOLO();
    out.IsSendHorse = IsSendHorse();
    auto select = Select();
    out.Select = select ? std::optional<HeroInfo>(*select) : std::nullopt;
    auto players = PlayerInfo();
    out.PlayerInfo = players ? std::optional<PlayerTable>(*players) : std::nullopt;
    setConfig(std::make_shared<const Config>(out));
    if (!lol::WriteConfigFile(out)) LogQuietly("设置文件写入失败:SaveConfig");
}
