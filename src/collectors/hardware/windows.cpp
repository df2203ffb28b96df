// The hardware probes on Windows: CPUID (shared), GetSystemInfo, CallNtPowerInformation,
// GetLogicalProcessorInformationEx, the memory counters, the volume functions and the
// configuration manager's USB device tree. Devices are never opened.
#include <windows.h>
// clang-format off
#include <initguid.h>
#include <cfgmgr32.h>
#include <devpkey.h>
#include <powrprof.h>
#include <psapi.h>
#include <setupapi.h>
#include <usbiodef.h>
// clang-format on

#include <cwchar>
#include <string>
#include <vector>

#include "collectors/hardware/probes.h"
#include "collectors/hardware/text.h"

namespace velto::collectors::probe {
namespace {

// CallNtPowerInformation(ProcessorInformation) fills one of these per logical processor.
struct ProcessorPowerInformation {
  // The six ULONG fields must match the layout the call writes, since one entry is read per
  // processor.
  ULONG Number;
  ULONG MaxMhz;
  ULONG CurrentMhz;
  ULONG MhzLimit;
  ULONG MaxIdleState;
  ULONG CurrentIdleState;
};
// Keeps the buffer size computed in first_processor_mhz equal to six ULONGs per entry.
static_assert(sizeof(ProcessorPowerInformation) == 24);

// Reads up to the first NUL. The reinterpretation holds because wchar_t is a 16-bit UTF-16 unit on
// Windows.
std::string narrow(const wchar_t* text) {
  return utf16_to_utf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(text), std::wcslen(text)));
}

std::string narrow(const std::u16string& text) { return utf16_to_utf8(text); }

RawVolume probe_volume(const wchar_t* volume) {
  RawVolume out;
  // The callback turns the API's result into a PathQuery. On ERROR_MORE_DATA, `needed` carries the
  // length the API returned.
  const auto paths = volume_path_names_with(
      [volume](char16_t* buffer, std::uint32_t length, std::uint32_t& needed) {
        DWORD returned = 0;
        if (GetVolumePathNamesForVolumeNameW(volume, reinterpret_cast<wchar_t*>(buffer), length,
                                             &returned)) {
          return PathQuery::ok;
        }
        needed = returned;
        return GetLastError() == ERROR_MORE_DATA ? PathQuery::more_data : PathQuery::failed;
      });
  for (const auto& path : paths) out.mount_paths.push_back(narrow(path));

  UINT type = GetDriveTypeW(volume);
  // Wine answers DRIVE_UNKNOWN for volume GUID paths; its drive letters know the type.
  if ((type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) && !paths.empty()) {
    // Each UTF-16 unit is copied as it is, which works because wchar_t is 16 bits wide on Windows.
    const std::wstring first(paths.front().begin(), paths.front().end());
    type = GetDriveTypeW(first.c_str());
  }
  switch (type) {
    case DRIVE_REMOVABLE:
      out.kind = DriveKind::removable;
      break;
    case DRIVE_FIXED:
      out.kind = DriveKind::fixed;
      break;
    default:
      out.kind = DriveKind::other;
  }

  // Each buffer is as long as the size passed to the call, and the last slot is forced to NUL
  // afterwards. When the call fails, `info` stays empty.
  wchar_t label[261] = {};
  wchar_t fs_name[32] = {};
  if (GetVolumeInformationW(volume, label, 261, nullptr, nullptr, nullptr, fs_name, 32)) {
    label[260] = L'\0';
    fs_name[31] = L'\0';
    out.info = VolumeLabel{narrow(label), narrow(fs_name)};
  }

  // One entry is pushed per mount path, with nothing on failure, so space[k] always belongs to
  // mount_paths[k].
  for (const auto& path : paths) {
    const std::wstring wide(path.begin(), path.end());
    ULARGE_INTEGER total{}, free{};
    if (GetDiskFreeSpaceExW(wide.c_str(), nullptr, &total, &free)) {
      out.space.push_back(DiskSpace{total.QuadPart, free.QuadPart});
    } else {
      out.space.push_back(std::nullopt);
    }
  }
  return out;
}

std::optional<std::string> device_id(DEVINST node) {
  // The buffer is one unit longer than the length passed and is zero-filled, so the id is always
  // terminated.
  wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
  if (CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return std::nullopt;
  return narrow(id);
}

std::optional<std::string> bus_reported_name(DEVINST node) {
  DEVPROPTYPE type = 0;
  ULONG size = 0;
  // The first call passes no buffer in order to learn the size. Any answer other than
  // CR_BUFFER_SMALL with a non-zero size counts as no name.
  CONFIGRET cr = CM_Get_DevNode_PropertyW(node, &DEVPKEY_Device_BusReportedDeviceDesc, &type,
                                          nullptr, &size, 0);
  if (cr != CR_BUFFER_SMALL || size == 0) return std::nullopt;
  // One extra zeroed wchar_t keeps the text terminated, even when the property carries no NUL of
  // its own.
  std::vector<BYTE> buffer(size + sizeof(wchar_t), 0);
  cr = CM_Get_DevNode_PropertyW(node, &DEVPKEY_Device_BusReportedDeviceDesc, &type, buffer.data(),
                                &size, 0);
  // A value whose type is not a string is discarded.
  if (cr != CR_SUCCESS || type != DEVPROP_TYPE_STRING) return std::nullopt;
  return narrow(reinterpret_cast<const wchar_t*>(buffer.data()));
}

std::optional<std::uint32_t> port_address(DEVINST node) {
  // CM_DRP_ADDRESS is read into a single ULONG. Its failure leaves the device with address 0.
  ULONG address = 0;
  ULONG size = sizeof(address);
  if (CM_Get_DevNode_Registry_PropertyW(node, CM_DRP_ADDRESS, nullptr, &address, &size, 0) !=
      CR_SUCCESS) {
    return std::nullopt;
  }
  return address;
}

// Only the all-upper or all-lower "USB\" prefix is accepted.
bool is_usb_device(const std::string& id) {
  // Interfaces of composite devices ("&MI_") are functions of a device, not devices.
  return id.size() > 4 && (id.compare(0, 4, "USB\\") == 0 || id.compare(0, 4, "usb\\") == 0) &&
         id.find("&MI_") == std::string::npos;
}

// Depth first below `node`, each device before the devices attached to it.
void walk_usb(DEVINST node, const std::string& bus_key, const std::vector<std::uint32_t>& path,
              bool root, std::vector<RawUsbDevice>& out) {
  DEVINST child = 0;
  // A node with no children ends the walk at once.
  if (CM_Get_Child(&child, node, 0) != CR_SUCCESS) return;
  do {
    const auto id = device_id(child);
    // A child that is not a USB device is skipped together with everything below it.
    if (id && is_usb_device(*id)) {
      RawUsbDevice device;
      device.bus_key = bus_key;
      const auto address = port_address(child);
      device.address = address.value_or(0);
      device.port_path = path;
      // The controller's child is the root hub; ports start below it.
      if (!root) device.port_path.push_back(device.address);
      auto [vid, pid] = parse_usb_instance_ids(*id);
      device.vendor_id = vid;
      device.product_id = pid;
      device.reported_name = bus_reported_name(child);
      // The path is copied before `device` is moved, because the recursion needs it as the prefix
      // for the children.
      const auto below = device.port_path;
      out.push_back(std::move(device));
      // With root false below the top level, each deeper device appends its own address to the
      // path.
      walk_usb(child, bus_key, below, false, out);
    }
  } while (CM_Get_Sibling(&child, child, 0) == CR_SUCCESS);
}

}  // namespace

std::uint64_t logical_processors() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

std::optional<std::uint64_t> first_processor_mhz(std::uint64_t threads) {
  // With zero threads there is nothing to size the buffer with.
  if (threads == 0) return std::nullopt;
  // One entry is made per logical processor, since the call fills one per processor. Only the
  // first entry's current clock is reported.
  std::vector<ProcessorPowerInformation> entries(threads);
  const auto bytes = static_cast<ULONG>(entries.size() * sizeof(ProcessorPowerInformation));
  // Any non-zero status, including a buffer that is too small, gives nothing.
  if (CallNtPowerInformation(ProcessorInformation, nullptr, 0, entries.data(), bytes) != 0) {
    return std::nullopt;
  }
  return entries[0].CurrentMhz;
}

std::optional<std::uint64_t> physical_cores() {
  // The callback receives the buffer size and writes back the length the API reports.
  // ERROR_INSUFFICIENT_BUFFER is told apart from other failures.
  return count_cores_with([](unsigned char* buffer, std::uint32_t& size) {
    DWORD length = size;
    const BOOL ok = GetLogicalProcessorInformationEx(
        RelationAll, reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buffer), &length);
    const DWORD error = ok ? 0 : GetLastError();
    size = length;
    if (ok) return BufferQuery::ok;
    return error == ERROR_INSUFFICIENT_BUFFER ? BufferQuery::insufficient_buffer
                                              : BufferQuery::failed;
  });
}

std::optional<PhysicalMemory> physical_memory() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx requires dwLength to be set before the call.
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
  return PhysicalMemory{status.ullTotalPhys, status.ullAvailPhys};
}

std::optional<SwapBytes> swap() {
  PERFORMANCE_INFORMATION info{};
  // cb has to hold the structure's size. The counts come back in pages, and swap_from_performance
  // scales them by PageSize.
  info.cb = sizeof(info);
  if (!K32GetPerformanceInfo(&info, sizeof(info))) return std::nullopt;
  return swap_from_performance(
      {info.PageSize, info.CommitLimit, info.CommitTotal, info.PhysicalTotal});
}

std::vector<RawVolume> volumes() {
  std::vector<RawVolume> out;
  wchar_t name[261] = {};
  // When no first volume is found, the result is an empty list.
  HANDLE find = FindFirstVolumeW(name, 261);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    // The last slot is forced to NUL before the name is used.
    name[260] = L'\0';
    out.push_back(probe_volume(name));
  } while (FindNextVolumeW(find, name, 261));
  FindVolumeClose(find);
  return out;
}

std::optional<std::vector<RawUsbDevice>> usb_devices() {
  // Lists the present devices that expose the USB host controller interface, one per controller.
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USB_HOST_CONTROLLER, nullptr, nullptr,
                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<RawUsbDevice> out;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof(info);
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    const auto controller = device_id(info.DevInst);
    // A controller whose id cannot be read is skipped. Its id becomes the bus key of every device
    // below it.
    if (!controller) continue;
    walk_usb(info.DevInst, *controller, {}, true, out);
  }
  // The list is released only after every walk is done, since the loop uses its DevInst values.
  SetupDiDestroyDeviceInfoList(set);
  return out;
}

}  // namespace velto::collectors::probe
