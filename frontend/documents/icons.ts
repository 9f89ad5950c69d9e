// Icons the document pages draw themselves, brought with their chunk rather than the first screen.
import FileUp from 'lucide-react/icons/file-up';
import Maximize2 from 'lucide-react/icons/maximize-2';
import Monitor from 'lucide-react/icons/monitor';
import Phone from 'lucide-react/icons/phone';
import Pin from 'lucide-react/icons/pin';
import Printer from 'lucide-react/icons/printer';
import ScanEye from 'lucide-react/icons/scan-eye';
import Sparkle from 'lucide-react/icons/sparkle';
import { registerIcons } from '../frame/kit';

registerIcons({ FileUp, Maximize2, Monitor, Phone, Pin, Printer, ScanEye, Sparkle });
