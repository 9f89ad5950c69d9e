// Icons of the library, favorites and archiving, brought with their chunks rather than the first screen.
import Archive from 'lucide-react/icons/archive';
import Share2 from 'lucide-react/icons/share-2';
import { registerIcons } from '../../frame/kit';

registerIcons({ Archive, Share2 });
