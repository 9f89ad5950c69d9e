// Icons the document screens, rows, menus and activity draw, brought with their chunk rather than the first screen.
import CalendarCheck from 'lucide-react/icons/calendar-check';
import ChevronsRight from 'lucide-react/icons/chevrons-right';
import CircleDot from 'lucide-react/icons/circle-dot';
import FileUp from 'lucide-react/icons/file-up';
import FolderInput from 'lucide-react/icons/folder-input';
import FolderKanban from 'lucide-react/icons/folder-kanban';
import Maximize2 from 'lucide-react/icons/maximize-2';
import Monitor from 'lucide-react/icons/monitor';
import Phone from 'lucide-react/icons/phone';
import Pin from 'lucide-react/icons/pin';
import Printer from 'lucide-react/icons/printer';
import ScanEye from 'lucide-react/icons/scan-eye';
import Sparkle from 'lucide-react/icons/sparkle';
import Sun from 'lucide-react/icons/sun';
import Sunrise from 'lucide-react/icons/sunrise';
import Sunset from 'lucide-react/icons/sunset';
import Tag from 'lucide-react/icons/tag';
import Trash from 'lucide-react/icons/trash';
import Unlink from 'lucide-react/icons/unlink';
import Users from 'lucide-react/icons/users';
import { registerIcons } from '../frame/kit';

registerIcons({ CalendarCheck, ChevronsRight, CircleDot, FileUp, FolderInput, FolderKanban, Maximize2, Monitor, Phone, Pin, Printer, ScanEye, Sparkle, Sun, Sunrise, Sunset, Tag, Trash, Unlink, Users });
