// Shapes of the report and of the native side's payloads, by their JSON names.

export interface SystemInfo {
  hostname: string;
  os_name: string;
  os_version: string;
  os_id: string;
  kernel: string;
  architecture: string;
  uptime_secs: number;
}

export interface PciDevice {
  slot: string;
  class: string;
  vendor: string;
  device: string;
  vendor_id: string;
  device_id: string;
  driver: string | null;
  subsystem: string | null;
}

export interface UsbDevice {
  bus: string;
  device: string;
  vendor_id: string;
  product_id: string;
  name: string;
}

export interface CpuInfo {
  model: string;
  cores: number;
  threads: number;
  frequency_mhz: number;
}

export interface MemoryInfo {
  total_mb: number;
  used_mb: number;
  available_mb: number;
  swap_total_mb: number;
  swap_used_mb: number;
}

export interface Disk {
  name: string;
  mount_point: string;
  fs_type: string;
  total_gb: number | null;
  used_gb: number | null;
  available_gb: number | null;
}

export interface HardwareInfo {
  pci_devices: PciDevice[];
  usb_devices: UsbDevice[];
  cpu: CpuInfo;
  memory: MemoryInfo;
  disks: Disk[];
}

export interface NetworkInterface {
  name: string;
  mac: string | null;
  ipv4_addresses: string[];
  ipv6_addresses: string[];
  state: string;
  is_wifi: boolean;
  is_loopback: boolean;
  mtu: number | null;
}

export interface WifiInfo {
  interface: string;
  ssid: string | null;
  bssid: string | null;
  frequency: string | null;
  signal_dbm: number | null;
  bitrate: string | null;
  security: string | null;
}

export interface ConnectivityInfo {
  can_ping_gateway_v4: boolean;
  can_ping_gateway_v6: boolean | null;
  can_resolve_dns: boolean;
  can_reach_http: boolean;
  http_target: string;
  dns_test_domain: string;
}

export interface NetworkInfo {
  interfaces: NetworkInterface[];
  wifi: WifiInfo | null;
  dns_resolvers: string[];
  dns_search_domains: string[];
  default_gateway: string | null;
  default_gateway_v6: string | null;
  connectivity: ConnectivityInfo;
}

export interface Gpu {
  name: string;
  pci_slot: string;
  vendor_id: string;
  device_id: string;
  driver: string | null;
  driver_info: string[];
}

export interface VideoInfo {
  gpus: Gpu[];
}

export interface ServiceUnit {
  name: string;
  status: string;
  description: string;
  scope: string;
}

export interface FailedUnit {
  name: string;
  status: string;
  description: string;
  logs: string;
  scope: string;
}

export interface ServicesInfo {
  units: ServiceUnit[];
  failed_units: FailedUnit[];
  total_count: number;
  running_count: number;
  failed_count: number;
}

export interface VpnInfo {
  anyconnect_installed: boolean;
  anyconnect_running: boolean;
  anyconnect_version: string | null;
  tun_interfaces: string[];
  vpn_routes: string[];
  anyconnect_paths_found: string[];
}

export interface AgentStatus {
  name: string;
  installed: boolean;
  running: boolean;
  service_state: string | null;
  version: string | null;
  details: string | null;
}

export interface SecurityInfo {
  ninjaone: AgentStatus;
  duo_desktop: AgentStatus;
}

export interface Printer {
  name: string;
  uri: string | null;
  state: string;
  accepting: boolean;
  driver: string | null;
}

export interface PrintingInfo {
  spooler_running: boolean;
  spooler_version: string | null;
  printers: Printer[];
  default_printer: string | null;
  recent_errors: string[];
  error_log: string[];
  access_log: string[];
}

export interface CollectorError {
  module: string;
  message: string;
}

export interface DiagnosticReport {
  system: SystemInfo;
  hardware: HardwareInfo;
  network: NetworkInfo;
  video: VideoInfo;
  services: ServicesInfo;
  vpn: VpnInfo;
  security: SecurityInfo;
  printing: PrintingInfo;
  collection_timestamp: string;
  privileged: boolean;
  errors: CollectorError[];
}

export interface StatusPayload {
  phase: string;
  message: string;
}

export interface SessionInfo {
  code: string;
  connected: boolean;
}

export interface ConnectionStatus {
  connected: boolean;
  code: string | null;
  agent_connected: boolean;
}

export interface ErrorPayload {
  message: string;
}

export interface CurrentState {
  report: DiagnosticReport | null;
  status: StatusPayload;
  session: SessionInfo | null;
  connection_status: ConnectionStatus | null;
  error: string | null;
}
