/*
 * Turns a profile's data into the tables, values and actions of the loaded aircraft. The
 * constructor and setSimVersion() both go through applyLayout(), which builds the rows and copies
 * the layout's module and offsets into the public fields. init() must follow, because it sizes the
 * value array from those tables before it finds the module, runs the setup and starts the driver.
 * After that, outputs pass through deriveValue() and inputs through profileAction(); the driver
 * has the last word on outputs and the first on inputs. Both paths share the values array, where
 * NaN marks a row not read yet.
 */
#include "interface/aircraft/Aircraft.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "interface/aircraft/OutputRules.h"
#include "interface/base/Log.h"
#include "platform/Window.h"

namespace {

// This pattern is a NaN, which equals nothing, not even itself, so an unread row must be tested
// with std::isnan and not with ==.
const double kUnset = std::bit_cast<double>(~std::uint64_t{0});  // every byte 0xFF

// Cuts the text to fit and always ends it: with size 4, "abcdef" becomes "abc". size must be at
// least 1, as size - 1 would wrap at 0.
void copyText(char* destination, std::size_t size, const std::string& text) {
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(destination, text.data(), n);
    destination[n] = '\0';
}

void lowerCase(char* text) {
    for (; *text; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

}  // namespace

int ModuleAccess::listSimModules(std::uintptr_t process, std::vector<SimModule>& modules) const {
    modules.clear();
    if (lister) return lister(process, modules);
    // The system lists the modules in one step; an empty list is its failure.
    modules = platform::processModules(process);
    return modules.empty() ? 1 : 0;
}

bool ModuleAccess::readFileInfo(const char* path, ModuleFileInfo& info) const {
    info = ModuleFileInfo{};
    if (!path) return false;
    if (fileReader) return fileReader(path, info);
    // The system gives the version; the write time is not asked for.
    platform::ProgramVersion v;
    if (!platform::readFileVersion(path, v)) return false;
    info = ModuleFileInfo{v.major, v.minor, v.build, v.revision, 0, 0};
    return true;
}

bool ModuleAccess::readMemory(std::uintptr_t process, std::uint64_t address, void* destination,
                              std::size_t size) const {
    if (!destination) return false;
    if (memoryReader) return memoryReader(process, address, destination, size);
    // An address this program cannot even name is not read.
    if (address > std::numeric_limits<std::uintptr_t>::max() - size) return false;
    return platform::readProcessMemory(process, static_cast<std::uintptr_t>(address), destination, size);
}

void Aircraft::readModuleVersion(const char* path) {
    ModuleFileInfo info;
    if (!moduleAccess.readFileInfo(path, info)) info = ModuleFileInfo{};
    // The array runs from revision to major, the reverse of the order in the log line.
    gaugeVersion[0] = info.revision;
    gaugeVersion[1] = info.build;
    gaugeVersion[2] = info.minor;
    gaugeVersion[3] = info.major;
    gaugeTime[0] = info.timeLow;
    gaugeTime[1] = info.timeHigh;
    writeLog("Aircraft", "Gauge version = %d.%d.%d.%d %.8x %.8x", info.major, info.minor, info.build, info.revision,
             info.timeHigh, info.timeLow);
}

Aircraft::Aircraft(const ProfileData& data, std::unique_ptr<AddOnDriver> driver)
    : data_(&data), driver_(std::move(driver)) {
    // The shortcuts must reach the simulator, whatever window is in front.
    if (data.keysToSimulator) keyWindow = platform::findWindow("FS98MAIN", nullptr);
    // The tables must stand before attach(), so that the driver can look up rows in them.
    applyLayout(simulator);
    if (driver_) driver_->attach(*this);
}

// The driver lets its add-on go while the profile it reads into is whole.
Aircraft::~Aircraft() { driver_.reset(); }

void Aircraft::setSimVersion(Simulator version) {
    simulator = version;
    applyLayout(version);
}

void Aircraft::applyLayout(Simulator version) {
    std::string error;
    if (!rows_.build(*data_, simulatorGeneration(version), error))
        writeLog("Aircraft", "%s: %s", data_->name, error.c_str());
    // These pointers lead into vectors owned by rows_, so they are taken afresh after each build.
    // The row counts can change too, while values and parameters are sized only in init().
    outputTable = rows_.outputs().data();
    outputCount = static_cast<int>(rows_.outputs().size());
    inputTable = rows_.inputs().data();
    inputCount = static_cast<int>(rows_.inputs().size());
    const SimulatorLayout* layout = rows_.layout();
    copyText(moduleName, sizeof moduleName, layout && layout->module ? layout->module : "");
    moduleOffset = layout ? layout->moduleOffset : 0;
    dataOffset = layout ? layout->dataOffset : 0;
    dataIndirect = layout && layout->indirect ? 1 : 0;
    fixedDataBase = layout ? layout->fixedBase : 0;
}

void Aircraft::init() {
    values.assign(outputCount > 0 ? static_cast<std::size_t>(outputCount) : 0, kUnset);
    parameters.clear();
    for (int i = 0; i < outputCount && outputTable; ++i) parameters.push_back(outputTable[i].parameter);
    locateModule();
    runSetup();
    if (driver_) driver_->start();
}

void Aircraft::runSetup() {
    if (!simulatorData) return;
    for (const SetupMinimum& setting : data_->setup) {
        std::uint8_t value = 0;
        // value starts at 0, so a read that leaves it untouched counts as below any minimum above
        // 0.
        simulatorData->ReadSource(kSourceFSUIPC, setting.offset, &value, 1);
        if (value >= setting.minimum) continue;
        simulatorData->QueueFSUIPCWrite(setting.offset, &setting.minimum, 1);
        simulatorData->ExchangeFSUIPC();
    }
}

void Aircraft::locateModule() {
    if (moduleName[0] == '\0') return;
    lowerCase(moduleName);
    moduleBase = 0;
    std::vector<SimModule> modules;
    int failed = moduleAccess.listSimModules(processHandle, modules);
    if (failed) {
        // The log tag is spelt as the program has always written it.
        writeLog("Aicraft", "module error #%d", failed);
        return;
    }
    for (const SimModule& m : modules) {
        char name[261];
        copyText(name, sizeof name, m.baseName);
        lowerCase(name);
        if (std::strcmp(name, moduleName) != 0) continue;
        // The sum is made in signed 64 bits, so a negative moduleOffset works, and is then cut to
        // the 32 bits of moduleBase.
        moduleBase = static_cast<std::uint32_t>(moduleOffset + static_cast<std::int64_t>(m.base));
        copyText(modulePath, sizeof modulePath, m.path);
        return;
    }
}

double Aircraft::valueAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= values.size()) return std::numeric_limits<double>::quiet_NaN();
    return values[static_cast<std::size_t>(row)];
}

double Aircraft::deriveValue(int row) {
    if (row < 0 || row >= outputCount) return std::numeric_limits<double>::quiet_NaN();
    const double value = applyRules(row);
    return driver_ ? driver_->derive(row, value) : value;
}

// An unread value is NaN: ValueIs and TokenIs then fail, while ValueIsNot and TokenIsNot hold. A
// rule whose condition token has no row behaves the same way, since valueAt(-1) is NaN.
bool Aircraft::ruleRuns(const BoundRule& bound, double value) const {
    const OutputRule& rule = *bound.rule;
    switch (rule.when) {
    case RuleWhen::Always: return true;
    case RuleWhen::ValueIs: return value == rule.whenValue;
    case RuleWhen::ValueIsNot: return value != rule.whenValue;
    case RuleWhen::TokenIs: return valueAt(bound.whenRow) == rule.whenValue;
    case RuleWhen::TokenIsNot: return valueAt(bound.whenRow) != rule.whenValue;
    }
    return false;
}

// Runs the row's rules in turn, each seeing the value the one before left. A result without a
// target changes only the value returned, so the stored row keeps its raw reading: an altitude of
// 100 goes out as 10000, yet valueOf() still gives 100.
double Aircraft::applyRules(int row) {
    double value = valueAt(row);
    for (const BoundRule& bound : rows_.rulesOf(row)) {
        if (!ruleRuns(bound, value)) continue;
        const OutputRule& rule = *bound.rule;
        const double x = rule.from ? valueAt(bound.fromRow) : value;
        const RuleExpression* expression = rows_.expressionOf(bound);
        const double result = expression ? expression->evaluate(x) : ruleResult(rule.kind, x, rule.a, rule.b);
        if (rule.onlyKnown && std::isnan(result)) continue;
        if (rule.to == 0) {
            value = result;
        } else if (rule.to == rule.on) {
            // A rule aimed at its own token changes the running value and the stored one as well.
            value = result;
            publish(row, result);
        } else {
            publish(bound.toRow, result);
        }
    }
    return value;
}

int Aircraft::profileAction(int elementType, const InputRow* row, int value) {
    if (!row) return 0;
    if (driver_)
        if (const std::optional<int> done = driver_->act(elementType, row, value)) return *done;
    for (const ProfileCommand& command : data_->commands) {
        if (command.number != row->profile.number) continue;
        // The row is reported as handled, although only a value element makes this kind of command
        // write.
        if (command.kind == CommandKind::WriteValue && elementType != kElementValue) return 1;
        if (!simulatorData) return 0;
        if (command.kind == CommandKind::WriteValue) {
            if (command.divisor != 0) value /= command.divisor;
        } else {
            // The stored value is divided and cut toward zero before the steps are added: 1850
            // with divisor 100 and 2 steps gives 18 + 2 = 20. An unread value counts as 0, leaving
            // the steps alone.
            value += integerPart(valueOf(command.addToken) / command.divisor);
            const std::uint8_t commandByte = static_cast<std::uint8_t>(command.number);
            simulatorData->QueueFSUIPCWrite(command.offset, &commandByte, 1);
        }
        // Low byte first, keeping the low 16 bits; a negative value goes out in two's complement.
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
        simulatorData->QueueFSUIPCWrite(command.kind == CommandKind::WriteValue ? command.offset : command.offset + 1,
                                        bytes, 2);
        simulatorData->ExchangeFSUIPC();
        return 1;
    }
    return 0;
}

int Aircraft::findOutputRow(std::uint32_t token) const {
    for (int i = 0; i < outputCount; ++i)
        if (outputTable[i].token == token) return i;
    return -1;
}

// With a callback set, storing the value is left to it; values is written directly only without
// one.
void Aircraft::publish(int index, double value) {
    if (index < 0 || index >= outputCount) return;
    if (publishValue)
        publishValue(index, value);
    else if (static_cast<std::size_t>(index) < values.size())
        values[static_cast<std::size_t>(index)] = value;
}

std::uint32_t Aircraft::memoryBase() const {
    if (fixedDataBase) return fixedDataBase;
    // Without its module there is nothing to read, not even at dataOffset.
    if (moduleName[0] == '\0' || moduleBase == 0) return 0;
    // A negative dataOffset still works, because unsigned addition wraps at 32 bits.
    return moduleBase + static_cast<std::uint32_t>(dataOffset);
}

GaugeLocation Aircraft::gaugeLocation() const {
    GaugeLocation where;
    where.fixedBase = fixedDataBase;
    where.moduleName = moduleName;
    where.moduleOffset = moduleOffset;
    where.dataOffset = dataOffset;
    where.indirect = dataIndirect != 0;
    where.moduleBase = moduleBase;
    return where;
}

// The limits are tested first because casting a double outside the 32-bit range is undefined: 3e9
// gives 2147483647, and -2.7 gives -2.
std::int32_t Aircraft::integerPart(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}
